/*
 * Reads each placeholder's link before overwriting it with the target, and follows the links until
 * 0 ends the chain.
 */
#include "codegen/code_buffer.h"

namespace morlix {

void CodeBuffer::patch_chain(int head, int target) {
  if (overflowed_) return;
  int p = head;
  while (p != 0) {
    if (p < 0 || p > kLastWordOffset) return;
    int link = static_cast<int16_t>(get_le16(&code_[p]));
    put_le16(&code_[p], static_cast<uint16_t>(target));
    p = link;
  }
}

}  // namespace morlix
