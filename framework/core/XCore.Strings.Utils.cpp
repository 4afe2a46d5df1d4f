/*
 * Formats sizes and time spans, moves whole texts between files or streams and strings, reads
 * Booleans leniently and shuffles characters in a reversible way; most of the work is handed to
 * the xStr helpers.
 */
#include "framework/core/XCore.Strings.Utils.h"
#include "platform/rtl/CodePages.h"
#include "platform/rtl/StrUtils.h"
#include "framework/core/XCore.Strings.h"

String FormatSizeKBMB(Int64 LimitKB, double Bytes)
{
    if (Bytes < double(LimitKB) * 1024)
        return xStr::FormatSafe(u"%0.2f KB", { Bytes / 1024 });
    return xStr::FormatSafe(u"%0.2f MB", { Bytes / 1048576 });
}

String FormatTimeSpan(const String& HoursWord, const String& MinutesWord, const String& SecondsWord, Int64 Seconds)
{
    if (Seconds < 0)
        Seconds = 0;
    Int64 H = Seconds / 3600;
    Int64 Rest = Seconds % 3600;
    Int64 M = Rest / 60;
    Int64 S = Rest % 60;
    // Example: 3725 seconds gives H 1, M 2 and S 5, and only hours and minutes are shown. 125
    // seconds gives 2 minutes and 5 seconds.
    if (H > 0)
        return IntToStr(H) + u" " + HoursWord + u" " + IntToStr(M) + u" " + MinutesWord;
    return IntToStr(M) + u" " + MinutesWord + u" " + IntToStr(S) + u" " + SecondsWord;
}

String StreamToString(TStream* Stream, Int64 Count)
{
    return xStr::StreamToStr(Stream, Count);
}

String LoadStringFromFile(const String& FileName)
{
    try {
        TOwnedPtr<TFileStream> File(New<TFileStream>(FileName, fmOpenRead | fmShareDenyWrite));
        // Failures to open or read raise Exception, and these are turned into an empty text here.
        return StreamToString(File.get(), -1);
    } catch (const Exception&) {
        return {};
    }
}

void SaveStringToFile(const String& FileName, const String& Text)
{
    xStr::SaveToFileA(FileName, StringToAnsi(Text));
}

bool TextToBool(StringView Text)
{
    if (Text.empty())
        return false;
    if (Text[0] == u'T' || Text[0] == u't')
        return true;
    if (Text[0] == u'F' || Text[0] == u'f')
        return false;
    // Example: "12" is true and "0" is false. Text that is not an integer, such as "yes", falls
    // back to 0 and so to false.
    return StrToInt64Def(Text, 0) != 0;
}

String SizeToText(Integer A, Integer B)
{
    return IntToStr(A) + u"x" + IntToStr(B);
}

String ShuffleText(StringView Text)
{
    String Out;
    Out.reserve(Text.size());
    for (size_t I = 0; I < Text.size(); I += 2)
        Out += Text[I];
    // Starts at the largest even count and walks down, so the odd indexes are taken in reverse.
    // For "abcde" it adds d and then b, giving "acedb".
    for (size_t I = Text.size() / 2 * 2; I >= 2; I -= 2)
        Out += Text[I - 1];
    return Out;
}

String UnshuffleText(StringView Text)
{
    String Out;
    Out.reserve(Text.size());
    size_t Front = 0, Back = Text.size();
    // Takes characters alternately from the front and the back, which undoes ShuffleText: "acefdb"
    // yields a, b, c, d, e, f.
    while (Front < Back) {
        Out += Text[Front++];
        if (Front < Back)
            Out += Text[--Back];
    }
    return Out;
}
