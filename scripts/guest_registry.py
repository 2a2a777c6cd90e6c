#!/usr/bin/env python3
"""Generates the guest-function registry from the sources.

Reads every C++ source below the given roots for the registry lines

    QV_GUEST_FUNCTION(0xADDRESS, name)         a body in the lookup
    QV_GUEST_DIRECT_FUNCTION(0xADDRESS, name)  a body reached by direct calls only
    QV_GUEST_ALIAS(0xADDRESS, name)            one more lookup address for a body
    QV_GUEST_DECLARE(0xADDRESS, name)          a callee that may not be written yet

and every func_XXXXXXXX named in them, then writes
    guest_functions.h   a declaration and an inline call through the slot for each function
    guest_registry.cpp  the slots, the not-built bodies, the fakes' trampolines and the lookup

With --report it prints how many guest functions are built and how many of
those referenced are still missing (--list names them), and writes nothing.
"""

import argparse
import os
import re
import sys

SOURCE_SUFFIXES = (".cpp", ".cc", ".h", ".hpp", ".inc")
DEFINITION = re.compile(
    r"\bQV_GUEST_(FUNCTION|DIRECT_FUNCTION|ALIAS|DECLARE)\s*\(\s*(0[xX][0-9A-Fa-f]+)\s*,\s*([A-Za-z_]\w*)\s*\)")
FUNC_NAME = re.compile(r"\bfunc_([0-9A-F]{8})\b")
MACRO_HEADER = "guest_registry.h"


class RegistryError(Exception):
    pass


def source_files(roots):
    for root in roots:
        for directory, _, names in os.walk(root):
            for name in sorted(names):
                if name.endswith(SOURCE_SUFFIXES) and name != MACRO_HEADER:
                    yield os.path.join(directory, name)


def strip_comments(text):
    # Registry lines and func_ names in comments (documentation) do not count;
    # a func_ name in a string still counts as a reference, which is harmless.
    return re.sub(r"//[^\n]*|/\*.*?\*/", "", text, flags=re.S)


def scan(roots):
    functions = {}   # name -> dict(address, built, in_lookup, where)
    aliases = []     # (address, name, where)
    references = {}  # name -> address or None
    for path in source_files(roots):
        with open(path, encoding="utf-8", errors="replace") as handle:
            raw = handle.read()
        text = strip_comments(raw)
        for match in DEFINITION.finditer(text):
            kind, address_text, name = match.groups()
            address = int(address_text, 16)
            line = text.count("\n", 0, match.start()) + 1
            where = f"{path}:{line}"
            if kind in ("FUNCTION", "DIRECT_FUNCTION"):
                if name in functions:
                    raise RegistryError(f"{where}: {name} is defined again (first at {functions[name]['where']})")
                expected = FUNC_NAME.fullmatch(name)
                if expected and int(expected.group(1), 16) != address:
                    raise RegistryError(f"{where}: {name} is declared at 0x{address:08X}")
                functions[name] = dict(address=address, built=True, in_lookup=(kind == "FUNCTION"), where=where)
            elif kind == "ALIAS":
                aliases.append((address, name, where))
            else:
                previous = references.get(name)
                if previous is not None and previous != address:
                    raise RegistryError(f"{where}: {name} is declared at 0x{address:08X} and 0x{previous:08X}")
                references[name] = address
        for match in FUNC_NAME.finditer(text):
            references.setdefault(match.group(0), int(match.group(1), 16))
    for name, address in references.items():
        if name in functions:
            if functions[name]["address"] != address:
                raise RegistryError(
                    f"{name} is declared at 0x{address:08X} but defined at 0x{functions[name]['address']:08X}")
            continue
        functions[name] = dict(address=address, built=False, in_lookup=True, where="referenced")
    lookup = {}
    for name, info in functions.items():
        if info["in_lookup"]:
            lookup.setdefault(info["address"], []).append(name)
    for address, name, where in aliases:
        if name not in functions:
            raise RegistryError(f"{where}: alias of {name}, which has no body")
        lookup.setdefault(address, []).append(name)
    for address, names in lookup.items():
        if len(names) > 1:
            raise RegistryError(f"0x{address:08X} is the lookup address of {', '.join(sorted(names))}")
    return functions, {address: names[0] for address, names in lookup.items()}


def write_if_changed(path, text):
    try:
        with open(path, encoding="utf-8") as handle:
            if handle.read() == text:
                return
    except FileNotFoundError:
        pass
    temporary = path + ".tmp"
    with open(temporary, "w", encoding="utf-8") as handle:
        handle.write(text)
    os.replace(temporary, path)


def generate(functions, lookup, out_dir):
    names = sorted(functions)
    index = {name: i for i, name in enumerate(names)}
    header = [
        "// Generated from the guest-function registry lines of the sources; do not edit.",
        "#pragma once",
        "",
        "#include <atomic>",
        "",
        '#include "core/guest/guest_cpu_context.h"',
        "",
        "namespace qv::guest_slots {",
    ]
    header += [f"extern std::atomic<GuestFunction*> {name};" for name in names]
    header += ["}  // namespace qv::guest_slots", ""]
    for name in names:
        header.append(f"void {name}_body(uint8_t* rdram, GuestCpuContext* ctx);")
        header.append(
            f"inline void {name}(uint8_t* rdram, GuestCpuContext* ctx) "
            f"{{ qv::guest_slots::{name}.load(std::memory_order_relaxed)(rdram, ctx); }}")
    header.append("")

    source = [
        "// Generated from the guest-function registry lines of the sources; do not edit.",
        '#include "generated/guest_functions.h"',
        "",
        "#include <algorithm>",
        "#include <array>",
        "",
        '#include "core/events/fatal_event.h"',
        '#include "core/guest/guest_registry.h"',
        "",
    ]
    for name in names:
        if not functions[name]["built"]:
            source.append(
                f'void {name}_body(uint8_t*, GuestCpuContext*) {{ qv::not_built("{name}", '
                f'0x{functions[name]["address"]:08X}u); }}')
    source += ["", "namespace qv::guest_slots {"]
    source += [f"std::atomic<GuestFunction*> {name}{{&{name}_body}};" for name in names]
    source += ["}  // namespace qv::guest_slots", "", "namespace {", ""]
    for name in names:
        source.append(
            f"void fake_{index[name]}(uint8_t* rdram, GuestCpuContext* ctx) "
            f"{{ qv::detail::call_guest_fake({index[name]}, rdram, ctx); }}")
    source += ["", f"const std::array<qv::GuestRegistryEntry, {len(names)}> kEntries{{{{"]
    for name in names:
        info = functions[name]
        source.append(
            f'    {{"{name}", 0x{info["address"]:08X}u, {str(info["built"]).lower()}, '
            f'{str(info["in_lookup"]).lower()}, &qv::guest_slots::{name}, &{name}_body, &fake_{index[name]}}},')
    source += ["}};", ""]
    source += ["struct LookupKey {", "    uint32_t address;", "    uint32_t entry;", "};", ""]
    source.append(f"constexpr std::array<LookupKey, {len(lookup)}> kLookup{{{{")
    for address in sorted(lookup):
        source.append(f"    {{0x{address:08X}u, {index[lookup[address]]}u}},")
    source += ["}};", "", "const LookupKey* find_key(uint32_t address) {",
               "    auto it = std::lower_bound(kLookup.begin(), kLookup.end(), address,",
               "                               [](const LookupKey& key, uint32_t a) { return key.address < a; });",
               "    return it != kLookup.end() && it->address == address ? &*it : nullptr;",
               "}", "", "}  // namespace", "", "namespace qv {", "",
               "std::span<const GuestRegistryEntry> guest_registry() { return kEntries; }", "",
               "GuestFunction* lookup_guest_function(uint32_t address) {",
               "    const LookupKey* key = find_key(address);",
               '    if (key == nullptr) fatal_event("unresolved_indirect", address);',
               "    return kEntries[key->entry].slot->load(std::memory_order_relaxed);",
               "}", "",
               "bool is_guest_function_address(uint32_t address) { return find_key(address) != nullptr; }", "",
               "}  // namespace qv", ""]
    os.makedirs(out_dir, exist_ok=True)
    write_if_changed(os.path.join(out_dir, "guest_functions.h"), "\n".join(header))
    write_if_changed(os.path.join(out_dir, "guest_registry.cpp"), "\n".join(source))


def report(functions, lookup, list_missing):
    built = sorted(n for n, info in functions.items() if info["built"])
    missing = sorted(n for n, info in functions.items() if not info["built"])
    print(f"guest functions built: {len(built)}")
    print(f"referenced but not built: {len(missing)}")
    print(f"lookup addresses: {len(lookup)}")
    if list_missing:
        for name in missing:
            print(f"  missing {name} 0x{functions[name]['address']:08X}")


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("roots", nargs="+", help="source folders to read")
    parser.add_argument("--out", help="folder of the generated files")
    parser.add_argument("--stamp", help="file to touch after generating")
    parser.add_argument("--report", action="store_true", help="print the counts instead of generating")
    parser.add_argument("--list", action="store_true", help="with --report, name the missing functions")
    args = parser.parse_args()
    try:
        functions, lookup = scan(args.roots)
    except RegistryError as error:
        print(f"guest registry: {error}", file=sys.stderr)
        return 1
    if args.report:
        report(functions, lookup, args.list)
        return 0
    if not args.out:
        parser.error("--out is required unless --report is given")
    generate(functions, lookup, args.out)
    if args.stamp:
        with open(args.stamp, "w", encoding="utf-8") as handle:
            handle.write("generated\n")
    return 0


if __name__ == "__main__":
    sys.exit(main())
