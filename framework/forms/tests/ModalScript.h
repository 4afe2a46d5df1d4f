// The steps a test plays inside a modal loop (win/tests/ModalScript.h).
#pragma once
#include "win/tests/ModalScript.h"

namespace FormsTests {
using Testing::TModalScript;
}
