#!/usr/bin/env bash
# Builds the libFuzzer targets of the user-file parsers and of ROM intake with clang and runs
# each for a bounded time (seconds per target: first argument, default 60).
# Crashes, hangs and their inputs end up under build/fuzz/findings/<target>.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
seconds=${1:-60}
build="$top/build/fuzz"
bash "$top/scripts/setup.sh"
CC=clang CXX=clang++ cmake -S "$top" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug \
    -DOSTRIVEL_FUZZ=ON -DOSTRIVEL_TESTS=OFF -DOSTRIVEL_BENCH=OFF >/dev/null
targets=(fuzz_settings fuzz_eeprom fuzz_controller_pak fuzz_zip_rom fuzz_executable_overlay fuzz_zip_pack)
cmake --build "$build" --target "${targets[@]}" -j "${FUZZ_JOBS:-3}"

# Seed inputs: a valid file of each kind.
seeds="$build/seeds"
mkdir -p "$seeds"/{fuzz_settings,fuzz_eeprom,fuzz_controller_pak,fuzz_zip_rom,fuzz_executable_overlay,fuzz_zip_pack}
printf '{\n  "schema": 1,\n  "scale": 3.0,\n  "wide": true,\n  "volume": 80,\n  "family": "xbox",\n  "other": [1, "x"]\n}\n' \
    >"$seeds/fuzz_settings/settings.json"
python3 - "$seeds" <<'PY'
import struct, sys, zlib
seeds = sys.argv[1]
image = bytes(range(256)) * 2
open(f"{seeds}/fuzz_eeprom/raw.bin", "wb").write(image)
open(f"{seeds}/fuzz_eeprom/record.bin", "wb").write(
    b"QVEP" + struct.pack("<II", 1, zlib.crc32(image)) + image)
body = bytes([1]) + struct.pack("<HI", 0x3456, 0x4E515645) + b"NAME".ljust(16, b"\0") + b"A\0\0\0" \
    + bytes([1]) + struct.pack("<I", 256) + bytes(range(256)) + bytes(15)
open(f"{seeds}/fuzz_controller_pak/pak.bin", "wb").write(
    b"QVPK" + struct.pack("<III", 1, len(body), zlib.crc32(body)) + body)
import gzip, io, zipfile
archive = io.BytesIO()
with zipfile.ZipFile(archive, "w") as z:
    z.writestr("readme.txt", "hello")
    z.writestr("roms/game.z64", bytes([0x80, 0x37, 0x12, 0x40]) * 64, compress_type=zipfile.ZIP_DEFLATED)
open(f"{seeds}/fuzz_zip_rom/rom.zip", "wb").write(archive.getvalue())
open(f"{seeds}/fuzz_executable_overlay/member.gz", "wb").write(
    bytes([0, 1]) + gzip.compress(bytes(256) + b"code", mtime=0))

# A texture pack with a stored, a deflated and a zstd entry (one raw zstd block), a folder and a base path.
def zstd_raw_frame(data):
    assert len(data) < 256
    return struct.pack("<I", 0xFD2FB528) + bytes([0x20, len(data)]) \
        + (1 | (len(data) << 3)).to_bytes(3, "little") + data
def pack_zip(entries):
    local, central = b"", b""
    for name, method, data in entries:
        stored = zlib.compress(data)[2:-4] if method == 8 else zstd_raw_frame(data) if method == 93 else data
        crc = zlib.crc32(data)
        fields = struct.pack("<HHHIIIIHH", 20, 0, method, 0, crc, len(stored), len(data), len(name), 0)
        central += struct.pack("<IH", 0x02014B50, 20) + fields + struct.pack("<HHHII", 0, 0, 0, 0, len(local)) + name
        local += struct.pack("<I", 0x04034B50) + fields + name + stored
    end = struct.pack("<IHHHHIIH", 0x06054B50, 0, 0, len(entries), len(entries), len(central), len(local), 0)
    return local + central + end
open(f"{seeds}/fuzz_zip_pack/pack.ktz", "wb").write(pack_zip([
    (b"kiln.json", 0, b'{"textures": []}'),
    (b"pack/tex/a.png", 8, bytes(range(64)) * 4),
    (b"pack\\tex\\b.dds", 93, b"DDS " + bytes(40)),
    (b"pack/", 0, b""),
]))
PY

status=0
for target in "${targets[@]}"; do
  corpus="$build/corpus/$target"
  findings="$build/findings/$target"
  mkdir -p "$corpus" "$findings"
  echo "fuzz: $target for ${seconds}s" >&2
  if ! "$build/$target" "$corpus" "$seeds/$target" -max_total_time="$seconds" -timeout=10 \
       -artifact_prefix="$findings/" -print_final_stats=1; then
    echo "fuzz: $target found a failure; inputs in $findings" >&2
    status=1
  fi
done
exit $status
