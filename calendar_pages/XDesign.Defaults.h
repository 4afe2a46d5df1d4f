// Design defaults: named bundles of values written into every item that
// asks for them by name. "Date" and "Format" carry the month to show and
// the locale's names and formats; the others carry looks.
#pragma once
#include "calendar_pages/XDesign.Borders.h"
#include "calendar_pages/XDesign.Pictures.h"
#include "framework/core/XCore.Locale.h"
#include "platform/gdi/Font.h"

class TXDDefaultItem : public TXFilerableObject {
    X_CLASS(TXDDefaultItem, TXFilerableObject)
public:
    void Init() override;
    bool AssignFrom(TPersistent* Source) override;
    // Writes the default's values into an item of the kind it serves;
    // anything that is not a design item raises the usual assign error.
    void AssignTo(TPersistent* Dest) override;

    bool EqualClasses() const { return FEqualClasses; }
    void SetEqualClasses(bool Value) { FEqualClasses = Value; }
    TStringList* DefaultNames() const { return FDefaultNames.get(); }

protected:
    // The values for one item; items of other kinds are left alone.
    virtual void WriteInto(TXDesignItem* Item) { }
    // Takes an item's current values of the default's properties; false
    // when the item is of a kind the default does not serve.
    virtual bool ReadFrom(TXDesignItem* Item) { return false; }

private:
    bool FEqualClasses = false;
    TOwnedPtr<TStringList> FDefaultNames;
};

class TXDDefaultDate : public TXDDefaultItem {
    X_CLASS(TXDDefaultDate, TXDDefaultItem)
public:
    void Init() override;
    bool AssignFrom(TPersistent* Source) override;

    Word Day = 1, Month = 1;
    Integer Year = 2000;

protected:
    void WriteInto(TXDesignItem* Item) override;
};

class TXDDefaultFormat : public TXDDefaultItem {
    X_CLASS(TXDDefaultFormat, TXDDefaultItem)
public:
    void Init() override;
    bool AssignFrom(TPersistent* Source) override;

    TXFormatSettings FormatSettings;

protected:
    void WriteInto(TXDesignItem* Item) override;
};

// The active calendar the month and schedule items fill their live
// objects from; not owned.
class TXDDefaultVCalendar : public TXDDefaultItem {
    X_CLASS(TXDDefaultVCalendar, TXDDefaultItem)
public:
    bool AssignFrom(TPersistent* Source) override;

    class TXVActiveCalendarEngine* Engine = nullptr;

protected:
    void WriteInto(TXDesignItem* Item) override;
};

class TXDDefaultVisible : public TXDDefaultItem {
    X_CLASS(TXDDefaultVisible, TXDDefaultItem)
public:
    bool AssignFrom(TPersistent* Source) override;
    bool Visible() const { return FVisible; }
    void SetVisible(bool Value) { FVisible = Value; }

protected:
    void WriteInto(TXDesignItem* Item) override;
    bool ReadFrom(TXDesignItem* Item) override;

private:
    bool FVisible = false;
};

class TXDDefaultAlpha : public TXDDefaultItem {
    X_CLASS(TXDDefaultAlpha, TXDDefaultItem)
public:
    bool AssignFrom(TPersistent* Source) override;
    Byte Alpha() const { return FAlpha; }
    void SetAlpha(Byte Value) { FAlpha = Value; }
    Byte BgAlpha() const { return FBgAlpha; }
    void SetBgAlpha(Byte Value) { FBgAlpha = Value; }
    bool UseBgAlpha() const { return FUseBgAlpha; }
    void SetUseBgAlpha(bool Value) { FUseBgAlpha = Value; }
    TColor TransparentColor() const { return FTransparentColor; }
    void SetTransparentColor(TColor Value) { FTransparentColor = Value; }

protected:
    void WriteInto(TXDesignItem* Item) override;
    bool ReadFrom(TXDesignItem* Item) override;

private:
    Byte FAlpha = 255;
    Byte FBgAlpha = 255;
    bool FUseBgAlpha = false;
    TColor FTransparentColor = clNone;
};

class TXDDefaultNotesAlpha : public TXDDefaultItem {
    X_CLASS(TXDDefaultNotesAlpha, TXDDefaultItem)
public:
    bool AssignFrom(TPersistent* Source) override;
    Byte NotesAlpha() const { return FNotesAlpha; }
    void SetNotesAlpha(Byte Value) { FNotesAlpha = Value; }

protected:
    void WriteInto(TXDesignItem* Item) override;
    bool ReadFrom(TXDesignItem* Item) override;

private:
    Byte FNotesAlpha = 255;
};

// The fill and picture of border items.
class TXDDefaultBg : public TXDDefaultItem {
    X_CLASS(TXDDefaultBg, TXDDefaultItem)
public:
    void Init() override;
    bool AssignFrom(TPersistent* Source) override;
    TXImagePosition ImagePosition() const { return FImagePosition; }
    void SetImagePosition(TXImagePosition Value) { FImagePosition = Value; }
    TColor BgColor() const { return FBgColor; }
    void SetBgColor(TColor Value) { FBgColor = Value; }
    TXGradientObject* BgGradient() const { return FBgGradient.get(); }
    TXImageObject* Image() const { return FImage.get(); }

protected:
    void WriteInto(TXDesignItem* Item) override;
    bool ReadFrom(TXDesignItem* Item) override;

private:
    TXImagePosition FImagePosition = ipDefault;
    TColor FBgColor = 0;
    TOwnedPtr<TXGradientObject> FBgGradient;
    TOwnedPtr<TXImageObject> FImage;
};

// The picture of image items: its looks, then the fill and picture.
class TXDDefaultImage : public TXDDefaultBg {
    X_CLASS(TXDDefaultImage, TXDDefaultBg)
public:
    bool AssignFrom(TPersistent* Source) override;
    bool Visible() const { return FVisible; }
    void SetVisible(bool Value) { FVisible = Value; }
    TXDImageStyle ImageStyle() const { return FImageStyle; }
    void SetImageStyle(TXDImageStyle Value) { FImageStyle = Value; }
    TColor TransparentColor() const { return FTransparentColor; }
    void SetTransparentColor(TColor Value) { FTransparentColor = Value; }
    Byte Alpha() const { return FAlpha; }
    void SetAlpha(Byte Value) { FAlpha = Value; }
    Byte BlendContrast() const { return FBlendContrast; }
    void SetBlendContrast(Byte Value) { FBlendContrast = Value; }
    const String& Copyright() const { return FCopyright; }
    void SetCopyright(const String& Value) { FCopyright = Value; }

protected:
    void WriteInto(TXDesignItem* Item) override;
    bool ReadFrom(TXDesignItem* Item) override;

private:
    bool FVisible = true;
    TXDImageStyle FImageStyle = isFlat;
    TColor FTransparentColor = clNone;
    Byte FAlpha = 255;
    Byte FBlendContrast = 0;
    String FCopyright;
};

class TXDDefaultLiveImage : public TXDDefaultImage {
    X_CLASS(TXDDefaultLiveImage, TXDDefaultImage)
public:
    void Init() override;
    bool AssignFrom(TPersistent* Source) override;
    TXHitItem* Hit() const { return FHit; }

protected:
    void WriteInto(TXDesignItem* Item) override;
    bool ReadFrom(TXDesignItem* Item) override;

private:
    // The hit item lives in a collection of its own, which owns it.
    TOwnedPtr<TXHitCollection> FHitHolder;
    TXHitItem* FHit = nullptr;
};

class TXDDefaultBorderColor : public TXDDefaultItem {
    X_CLASS(TXDDefaultBorderColor, TXDDefaultItem)
public:
    void Init() override;
    bool AssignFrom(TPersistent* Source) override;
    TColor BorderColor() const { return FBorderColor; }
    void SetBorderColor(TColor Value) { FBorderColor = Value; }
    TXGradientObject* BorderGradient() const { return FBorderGradient.get(); }

protected:
    void WriteInto(TXDesignItem* Item) override;
    bool ReadFrom(TXDesignItem* Item) override;

private:
    TColor FBorderColor = 0;
    TOwnedPtr<TXGradientObject> FBorderGradient;
};

// The calendar colours of month and schedule items, then their border colour.
class TXDDefaultMonthColor : public TXDDefaultBorderColor {
    X_CLASS(TXDDefaultMonthColor, TXDDefaultBorderColor)
public:
    void Init() override;
    bool AssignFrom(TPersistent* Source) override;
    TXCalendarColors* CalendarColors() const { return FCalendarColors.get(); }

protected:
    void WriteInto(TXDesignItem* Item) override;
    bool ReadFrom(TXDesignItem* Item) override;

private:
    TOwnedPtr<TXCalendarColors> FCalendarColors;
};

class TXDDefaultBorderStyle : public TXDDefaultItem {
    X_CLASS(TXDDefaultBorderStyle, TXDDefaultItem)
public:
    bool AssignFrom(TPersistent* Source) override;
    TXDBorderStyle BorderStyle() const { return FBorderStyle; }
    void SetBorderStyle(TXDBorderStyle Value) { FBorderStyle = Value; }
    Integer BorderWidth() const { return FBorderWidth; }
    void SetBorderWidth(Integer Value) { FBorderWidth = Value; }

protected:
    void WriteInto(TXDesignItem* Item) override;
    bool ReadFrom(TXDesignItem* Item) override;

private:
    TXDBorderStyle FBorderStyle = bsFlat;
    Integer FBorderWidth = 0;
};

// The day font's face, the text shadow and the day spacing of month items
// (schedule items take the face and shadow), then the border style. The
// font's size and colour stay the item's.
class TXDDefaultMonthStyle : public TXDDefaultBorderStyle {
    X_CLASS(TXDDefaultMonthStyle, TXDDefaultBorderStyle)
public:
    void Init() override;
    bool AssignFrom(TPersistent* Source) override;
    TFont* Font() const { return FFont.get(); }
    void SetFont(TFont* Value) { FFont->Assign(Value); }
    Integer DayShadow() const { return FDayShadow; }
    void SetDayShadow(Integer Value) { FDayShadow = Value; }
    Integer DaySpace() const { return FDaySpace; }
    void SetDaySpace(Integer Value) { FDaySpace = Value; }

protected:
    void WriteInto(TXDesignItem* Item) override;
    bool ReadFrom(TXDesignItem* Item) override;

private:
    TOwnedPtr<TFont> FFont;
    Integer FDayShadow = 0;
    Integer FDaySpace = 2;
};

// The font's face of month, schedule and text items; size and colour stay.
class TXDDefaultFontStyle : public TXDDefaultItem {
    X_CLASS(TXDDefaultFontStyle, TXDDefaultItem)
public:
    void Init() override;
    bool AssignFrom(TPersistent* Source) override;
    TFont* Font() const { return FFont.get(); }
    void SetFont(TFont* Value) { FFont->Assign(Value); }

protected:
    void WriteInto(TXDesignItem* Item) override;
    bool ReadFrom(TXDesignItem* Item) override;

private:
    TOwnedPtr<TFont> FFont;
};

class TXDDefaultBlendContrast : public TXDDefaultItem {
    X_CLASS(TXDDefaultBlendContrast, TXDDefaultItem)
public:
    bool AssignFrom(TPersistent* Source) override;
    Byte BlendContrast() const { return FBlendContrast; }
    void SetBlendContrast(Byte Value) { FBlendContrast = Value; }

protected:
    void WriteInto(TXDesignItem* Item) override;
    bool ReadFrom(TXDesignItem* Item) override;

private:
    Byte FBlendContrast = 0;
};

// Defaults by name, owning them, with a flag its setters raise.
class TXDDefaultList : public XClasses::TXObjectList {
    X_CLASS(TXDDefaultList, XClasses::TXObjectList)
public:
    // The first default of that name, without regard to case.
    TXDDefaultItem* FindByName(const String& Name) const;
    void SetDate(Word Day, Word Month, Integer Year);
    void SetFormatSettings(const TXFormatSettings& Settings);
    // Stores the engine in "VCalendar", adding that default when missing;
    // false when "VCalendar" is a default of another kind.
    bool SetCalendarEngine(class TXVActiveCalendarEngine* Engine);

    bool Changed = false;
};
