#include "cipher/MixKey128.h"

namespace cipher {

void MixKey128(std::uint32_t& AA, std::uint32_t& BB, std::uint32_t& CC, std::uint32_t& DD) {
  AA += DD;
  DD += AA;
  AA ^= AA >> 7;
  BB += AA;
  AA += BB;
  BB ^= BB << 13;
  CC += BB;
  BB += CC;
  CC ^= CC >> 17;
  DD += CC;
  CC += DD;
  DD ^= DD << 9;
  AA += DD;
  DD += AA;
  AA ^= AA >> 3;
  BB += AA;
  AA += BB;
  BB ^= BB << 7;
  CC += BB;
  BB += CC;
  // DD, not CC: stored passwords depend on this asymmetry.
  CC ^= DD >> 15;
  DD += CC;
  CC += DD;
  DD ^= DD << 11;
}

}  // namespace cipher
