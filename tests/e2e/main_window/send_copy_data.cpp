// Hands a text to a top-level window, found by WM_CLASS and title, as another program does.
// Exit code 0 when the text was sent, 1 when no such window was found, 2 on wrong usage.
#include <cstdio>

#include "platform/copydata/copy_data_sender.h"

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: %s CLASS TITLE TEXT\n", argv[0]);
    return 2;
  }
  return duvo3::SendCopyDataToWindow(argv[1], argv[2], argv[3]) ? 0 : 1;
}
