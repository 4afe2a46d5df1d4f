#include "sorvane/app/Sorvane.Lg.h"
#include "core/XSpark.Lg.English.h"

X_REGISTER_CLASS(TlgData)

void TlgData::Create(TComponent* AOwner)
{
    inherited::Create(AOwner);
    SetName(u"lgData");
    FStream.reset(NewEnglishLanguageStream(SorvaneLanguageAppID, SorvaneLanguageAppVer));
}

TlgData::~TlgData() = default;

namespace {

const char* const HelpRtf = R"({\rtf1\ansi\deff0{\fonttbl{\f0 Tahoma;}}\fs20
{\b\fs28 Recovering photos from a memory card}\par\par
{\b 1. Connect the card.} Put the card into a card reader. Do not write anything to it: every new file may overwrite a photo that can still be recovered.\par\par
{\b 2. Choose the card.} In Typical mode the wizard lists the drives; choose the card and its size. The card must be readable by you (for example {\f0 sudo setfacl -m u:$USER:r /dev/sdX}).\par\par
{\b 3. Search.} The wizard reads the whole card and shows every photo, video and sound file it finds, deleted ones too.\par\par
{\b 4. Restore.} Check the files you want, choose a folder on another drive and press Recover.\par\par
{\b Advanced mode} can also copy a card into an image file (*.bin) once and recover from that file later, which spares a damaged or slow card.\par
})";

const char* const LicenseRtf = R"({\rtf1\ansi\deff0{\fonttbl{\f0 Tahoma;}}\fs20
{\b\fs28 License Agreement}\par\par
This program is provided as it is, without warranty of any kind. You may use it to recover your own files and the files of others who allowed you to do so.\par\par
The program only reads the card or image file it is given; it writes recovered files only into the folder you choose.\par
})";

}

std::string TlgData::NamedRtf(const String& Name)
{
    if (Name == u"kxrhelp")
        return HelpRtf;
    if (Name == u"kxrlicense")
        return LicenseRtf;
    return {};
}
