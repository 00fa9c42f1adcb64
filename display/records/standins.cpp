#include "display/records/standins.h"

namespace {

uint8_t g_option1 = 0;
uint8_t g_option2 = 0;

}  // namespace

uint8_t& StandinDisplayOption1() { return g_option1; }
uint8_t& StandinDisplayOption2() { return g_option2; }
