// libcurl's own dependencies (librtmp, libldap) bring GnuTLS into the
// process, though every transfer here goes through libcurl's OpenSSL
// back end. GnuTLS initializes itself as it loads unless the program
// defines this function (what its GNUTLS_SKIP_GLOBAL_INIT macro writes):
// that set-up (its ASN.1 trees, its random generator) would otherwise
// hold about 100 kB for the whole run for nothing. The libraries that do
// use GnuTLS call gnutls_global_init() themselves before they use it.
// The program exports the symbol (see CMakeLists.txt) so that the
// library's load finds it.
extern "C" __attribute__((visibility("default"))) int _gnutls_global_init_skip(void);
extern "C" int _gnutls_global_init_skip(void) { return 1; }
