/* The installer's process entry. */
#include "install.h"

int main(int argc, char** argv) {
    return install_main(argc, argv);
}
