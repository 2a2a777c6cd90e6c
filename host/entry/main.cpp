#include "host/entry/program_main.h"
#include "host/menus/menu_install.h"
#include "host/menus/pc_settings_renderer.h"

int main(int argc, char** argv) {
    qv::install_menus();
    qv::install_pc_settings_overlay();
    return qv::program_main(argc, argv);
}
