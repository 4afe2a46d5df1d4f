/*
 * Implements the XML filer: DefineGroups adds one group holding the data object, and the load and
 * save methods take that first group's object and hand it to the XML object reader or writer,
 * which do the real work. Each wraps the call in XGuarded with its error code, finishes the
 * progress and reports the outcome through Report.
 */
#include "framework/core/XCore.XMLObjects.Filer.h"

X_REGISTER_CLASS(TXCustomXMLFilerGroup)
X_REGISTER_CLASS(TXCustomXMLFiler)
X_REGISTER_CLASS(TXMLFiler)

namespace {
void Finish(TXProgress* Progress)
{
    if (Progress)
        Progress->Finish();
}
}

void TXMLFiler::DefineGroups(TObject* AData, Integer AMode, const TXFilerParts& AParts)
{
    inherited::DefineGroups(AData, AMode, AParts);
    Groups()->AddGroup(this, TXCustomXMLFilerGroup::StaticClass(), nullptr, AData);
}

TObject* TXMLFiler::GroupObject() const
{
    return Groups()->Count() > 0 ? Groups()->Items(0)->Data : nullptr;
}

bool TXMLFiler::LoadFromStream(TStream* Stream, TXProgress* Progress, bool RaiseErrors)
{
    bool Ok = true;
    if (TObject* Object = GroupObject())
        Ok = XGuarded(xecReadFailed, false, [&] {
            Stream->SetPosition(0);
            return LoadObjectFromXMLStream(Object, Stream);
        });
    // Progress is finished before Report, so it is finished even if Report goes on to raise.
    Finish(Progress);
    return Report(Ok, xecReadFailed, RaiseErrors);
}

bool TXMLFiler::LoadFromStreamAlt(TStream* Stream, TXProgress* Progress, bool RaiseErrors)
{
    return LoadFromStream(Stream, Progress, RaiseErrors);
}

bool TXMLFiler::SaveToStream(TStream* Stream, TXProgress* Progress, bool RaiseErrors)
{
    bool Ok = true;
    if (TObject* Object = GroupObject())
        Ok = XGuarded(xecWriteFailed, false, [&] { SaveObjectToXMLStream(Object, Stream, false); });
    Finish(Progress);
    return Report(Ok, xecWriteFailed, RaiseErrors);
}
