/*
 * Keeps each exception's UTF-16 message and its UTF-8 copy in step.
 */
#include "platform/rtl/Exceptions.h"

Exception::Exception(String Message)
    : FMessage(std::move(Message))
    , FUtf8(StringToUTF8(FMessage))
{ }

void Exception::SetMessage(String Message)
{
    FMessage = std::move(Message);
    FUtf8 = StringToUTF8(FMessage);
}
