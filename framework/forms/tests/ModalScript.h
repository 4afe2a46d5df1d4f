// The steps a test plays inside a modal loop (rtl/testing/ModalScript.h).
#pragma once
#include "rtl/testing/ModalScript.h"

namespace FormsTests {
using Testing::TModalScript;
}
