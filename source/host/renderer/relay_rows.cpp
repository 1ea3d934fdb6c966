/*
 * Gives the Source and Text relay rows: no body, released through the first argument's browser.
 */
#include "host/renderer/relay_rows.h"

namespace duvo3 {

RendererMessageTable WinPageRelayRows() {
  return {
      {kSourceMessage, false, ReplyRule::kAnsweredElsewhere, 0, nullptr},
      {kTextMessage, false, ReplyRule::kAnsweredElsewhere, 0, nullptr},
  };
}

}  // namespace duvo3
