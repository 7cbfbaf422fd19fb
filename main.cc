#include "cmd/root.h"
#include "osint/osint.h"

int main(int argc, char** argv) {
  // Without any argument the command line can only ask for the banner, so
  // it is printed without making the command: a banner at every shell start
  // pays for no parsing.
  if (argc <= 1) {
    osint::Banner();
    return 0;
  }
  cmd::Execute(argc, argv);
  return 0;
}
