#include "host/startup/startup.h"

int main(int argc, char** argv) { return duvo3::RunHostProcess(argc, argv); }
