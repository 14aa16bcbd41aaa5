// md5_buffer, which libsane provides to its front ends (they hash the
// password of a network scanner's challenge with it): built into the
// library that stands in for libsane, on Debian's libmd.
#include <md5.h>

#include <cstddef>

extern "C" __attribute__((visibility("default"))) void* md5_buffer(const char* buffer, size_t length, void* digest) {
    MD5_CTX context;
    MD5Init(&context);
    MD5Update(&context, reinterpret_cast<const unsigned char*>(buffer), length);
    MD5Final(static_cast<unsigned char*>(digest), &context);
    return digest;
}
