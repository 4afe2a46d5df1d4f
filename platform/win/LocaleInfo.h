// Locale data the system reads per user: here, what the locale's
// LC_MEASUREMENT category says about units.
#pragma once
#include "rtl/Types.h"

// The measurement system of a locale (empty name: the user's, from the
// environment), as the locale data answers LOCALE_IMEASURE: 0 metric,
// 1 U.S. An unknown locale answers 0.
Integer LocaleMeasurement(const char* LocaleName = "");
