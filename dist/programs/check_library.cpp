/*
 * Stand-in for the products' check libraries VTLCHK.DLL and KRYXCHK.DLL:
 * the installer only loads them by name to learn where a product is
 * installed, so one exported entry that names the library is all they hold.
 */
#ifndef CHECK_NAME
#error "CHECK_NAME must name the library"
#endif

/* Names the library. */
extern "C" const char* check_library_name() {
    return CHECK_NAME;
}
