#pragma once

// STOREKEEP_SANITIZED is defined in builds with the address sanitizer (gcc or clang).
#if defined(__SANITIZE_ADDRESS__)
#define STOREKEEP_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define STOREKEEP_SANITIZED 1
#endif
#endif
