// Objects of other programs in rich text, as this engine keeps them: an
// object group of RTF kept whole (TRichObject::Source) and drawn as its
// result picture. A link is such a group whose data names its source (a
// file or an address):
//
//     TRichObject Link = MakeLinkObject(u"/home/ann/plan.ods", IconPicture);
//     ObjectLinkSource(Link);               // u"/home/ann/plan.ods"
//     SetObjectPicture(Link, Other);         // shown, and written, as Other
//
// Everything here reads the group within its own bytes: a length or count
// from the data is checked against what follows before it is used.
#pragma once
#include "platform/richedit/RichDocument.h"

// A link object to Source, shown as Picture.
TRichObject MakeLinkObject(StringView Source, const TRichPicture& Picture);
// The source a link object names; empty for any other object.
String ObjectLinkSource(const TRichObject& Object);
// The class the object's group names ("Package", "Word.Document.8");
// empty when it names none.
String ObjectClassName(const TRichObject& Object);
// The object shown as Picture: its result group in Source is replaced (or
// added), so what is written reads back with that picture.
void SetObjectPicture(TRichObject& Object, const TRichPicture& Picture);
