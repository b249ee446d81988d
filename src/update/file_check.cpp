/*
 * Hashes a file and recognises a program for this machine. The hash is streamed, so file size does
 * not matter for memory; the program test looks at the first 20 bytes alone and says nothing about
 * the rest.
 */
#include "update/file_check.h"

#include <elf.h>
#include <openssl/evp.h>

#include <cstring>
#include <fstream>
#include <memory>
#include <stdexcept>

#include "util/crypto.h"

namespace zemora {

std::string fileSHA256(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot open " + path + ": " + std::strerror(errno));
  std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> ctx(EVP_MD_CTX_new(), EVP_MD_CTX_free);
  if (!ctx || EVP_DigestInit_ex(ctx.get(), EVP_sha256(), nullptr) != 1)
    throw std::runtime_error("cannot start SHA-256");
  char buf[1 << 16];
  while (in) {
    in.read(buf, sizeof buf);
    // The last read usually comes up short and ends the loop, yet its bytes count: 100000 bytes
    // arrive as 65536 and then 34464.
    if (in.gcount() > 0) EVP_DigestUpdate(ctx.get(), buf, static_cast<size_t>(in.gcount()));
  }
  // Reaching the end sets the eof and fail bits; the bad bit marks a real read error.
  if (in.bad()) throw std::runtime_error("cannot read " + path);
  unsigned char md[EVP_MAX_MD_SIZE];
  unsigned len = 0;
  EVP_DigestFinal_ex(ctx.get(), md, &len);
  return hexText(md, len);
}

bool isNativeProgram(std::string_view head) {
  // The same class, byte order and machine as this build's own headers.
#if defined(__x86_64__)
  constexpr uint16_t machine = EM_X86_64;
#elif defined(__aarch64__)
  constexpr uint16_t machine = EM_AARCH64;
#elif defined(__i386__)
  constexpr uint16_t machine = EM_386;
#elif defined(__arm__)
  constexpr uint16_t machine = EM_ARM;
#elif defined(__riscv)
  constexpr uint16_t machine = EM_RISCV;
#else
#error "unknown machine"
#endif
  constexpr unsigned char cls = sizeof(void*) == 8 ? ELFCLASS64 : ELFCLASS32;
#if __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
  constexpr unsigned char order = ELFDATA2LSB;
#else
  constexpr unsigned char order = ELFDATA2MSB;
#endif
  // e_type and e_machine sit at the same offsets in both classes.
  if (head.size() < 20 || std::memcmp(head.data(), ELFMAG, SELFMAG) != 0) return false;
  if (static_cast<unsigned char>(head[EI_CLASS]) != cls ||
      static_cast<unsigned char>(head[EI_DATA]) != order)
    return false;
  uint16_t type = 0, mach = 0;
  // Copied in native order, which is right because the byte order was compared first.
  std::memcpy(&type, head.data() + 16, 2);
  std::memcpy(&mach, head.data() + 18, 2);
  // Position-independent programs carry the type ET_DYN.
  return (type == ET_EXEC || type == ET_DYN) && mach == machine;
}

}  // namespace zemora
