/*
 * Registers TXJPEGImage so the framework can find it by class name.
 */
#include "framework/graphics/XMedia.JPEG.h"

X_REGISTER_CLASS(TXJPEGImage)
