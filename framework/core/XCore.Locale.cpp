/*
 * Implements the language-tagged persistent classes, the locale id string list, the published
 * format-settings object and the global TXQVLocale. The unit's initialisation creates the one
 * instance and installs a callback that lets calendars take the first weekday from the built-in
 * table; shutdown removes the callback before freeing the instance. TXQVLocale::Initialize reads
 * the user's language id from the environment and asks the C library for the time locale's
 * formats. GetLocaleFormatSettings merges a table row, those time formats and the week's first day
 * into a TXFormatSettings, turning the Sunday-first day arrays into Monday-first ones. The free
 * functions at the end forward to the global object or to the static helpers.
 */
#include "framework/core/XCore.Locale.h"
#include "platform/rtl/StrUtils.h"
#include "platform/rtl/Units.h"
#include "platform/win/LocaleInfo.h"
#include <cstdlib>

X_REGISTER_CLASS(TXLocalizedPersistent)
X_REGISTER_CLASS(TXLocalizedCollectionItem)
X_REGISTER_CLASS(TXLocaleIDStringList)
X_REGISTER_CLASS(TXFormatSettingsObject)
X_REGISTER_CLASS(TXQVLocale)

X_PUBLISHED(TXLocalizedCollectionItem)
{
    X_PROP(LgID, LgID, SetLgID);
}

X_PUBLISHED(TXLocaleIDStringList)
{
    X_PROP(DefaultLgID, DefaultLgID, SetDefaultLgID);
    X_EVENT(OnDefaultChanged, OnDefaultChanged);
}

// Registers one property named after the field, which u## #Field spells as a UTF-16 literal. Its
// getter and setter lambdas read and write Settings.Field, and the setter's parameter type comes
// from decltype.
#define X_SETTINGS_PROP(Field)                                                                                         \
    D.Prop(                                                                                                            \
        u## #Field, [](TXFormatSettingsObject* O) { return O->Settings.Field; },                                       \
        [](TXFormatSettingsObject* O, decltype(TXFormatSettings::Field) V) { O->Settings.Field = V; })

namespace {
// Registers one property per array element, named Base plus a 1-based index, from
// "ShortMonthNames1" to "ShortMonthNames12". Each lambda captures the member pointer and the index
// by value.
template<size_t N>
void PublishNames(XDetail::TPropDefiner<TXFormatSettingsObject>& D, const char* Base,
    std::array<String, N> TXFormatSettings::*Array)
{
    for (size_t I = 0; I < N; ++I) {
        String Name = S(Base) + IntToStr(Integer(I + 1));
        D.Prop(
            Name.c_str(), [Array, I](TXFormatSettingsObject* O) { return (O->Settings.*Array)[I]; },
            [Array, I](TXFormatSettingsObject* O, const String& V) { (O->Settings.*Array)[I] = V; });
    }
}
}

X_PUBLISHED(TXFormatSettingsObject)
{
    X_SETTINGS_PROP(FirstDay);
    X_SETTINGS_PROP(CurrencyFormat);
    X_SETTINGS_PROP(NegCurrFormat);
    X_SETTINGS_PROP(ThousandSeparator);
    X_SETTINGS_PROP(DecimalSeparator);
    X_SETTINGS_PROP(CurrencyDecimals);
    X_SETTINGS_PROP(DateSeparator);
    X_SETTINGS_PROP(TimeSeparator);
    X_SETTINGS_PROP(ListSeparator);
    X_SETTINGS_PROP(CurrencyString);
    X_SETTINGS_PROP(ShortDateFormat);
    X_SETTINGS_PROP(LongDateFormat);
    X_SETTINGS_PROP(TimeAMString);
    X_SETTINGS_PROP(TimePMString);
    X_SETTINGS_PROP(ShortTimeFormat);
    X_SETTINGS_PROP(LongTimeFormat);
    X_SETTINGS_PROP(TwoDigitYearCenturyWindow);
    // Day-name properties follow TXFormatSettings' Monday-first order, so "ShortDayNames1" holds
    // Monday.
    PublishNames(D, "ShortMonthNames", &TXFormatSettings::ShortMonthNames);
    PublishNames(D, "LongMonthNames", &TXFormatSettings::LongMonthNames);
    PublishNames(D, "ShortDayNames", &TXFormatSettings::ShortDayNames);
    PublishNames(D, "LongDayNames", &TXFormatSettings::LongDayNames);
    PublishNames(D, "UltraShortDayNames", &TXFormatSettings::UltraShortDayNames);
}

#undef X_SETTINGS_PROP

namespace {
// Null before InitLocale and after DoneLocale; TableFirstDayOfWeek and GetUserLangID check it.
TXQVLocale* Instance = nullptr;

// The user's first day of the week as the table has it when the C library
// does not know the user's time locale; -1 (the C library decides)
// otherwise.
Integer TableFirstDayOfWeek()
{
    if (!Instance || Instance->HasUserTimeForms())
        return -1;
    const auto* Data = XDetail::FindLocaleData(Instance->UserLangID());
    // Table value from 0 (Monday) to 6 (Sunday); a user language of 0x0409 gives 6.
    return Data ? Data->FirstDayOfWeek : -1;
}

// The user's time locale name, as the C library looks for it.
const char* UserTimeLocaleName()
{
    // Checks the variables in POSIX precedence order; a set but empty variable is skipped.
    for (const char* Variable : { "LC_ALL", "LC_TIME", "LANG" })
        if (const char* Value = std::getenv(Variable); Value && *Value)
            return Value;
    return "C";
}

void InitLocale()
{
    // Created before the callback is installed, so the callback's first use already sees an
    // instance.
    Instance = New<TXQVLocale>();
    // Calendars take the week's first day from the table, which knows the
    // locales the C library may not have installed.
    SetUserFirstDayOfWeekSource(&TableFirstDayOfWeek);
}

void DoneLocale()
{
    // Unhooked first, so calendars cannot call into an instance that is being freed.
    SetUserFirstDayOfWeekSource(nullptr);
    FreeAndNil(Instance);
}

// The answer whenever no language can be read or the table lacks it.
constexpr Cardinal DefaultLangID = 9;

String HexLower(Cardinal Value)
{
    // Four digits, lower-case: 0x040C gives "040c" and 9 gives "0009".
    return LowerCase(IntToHex(Int64(Value), 4));
}

// The first character of a text, a surrogate pair kept whole.
String FirstChar(const String& Text)
{
    if (Text.empty())
        return {};
    // A high surrogate followed by a low one counts as one character; a lone surrogate yields one
    // code unit.
    size_t N =
        Text.size() >= 2 && Text[0] >= 0xD800 && Text[0] <= 0xDBFF && Text[1] >= 0xDC00 && Text[1] <= 0xDFFF ? 2 : 1;
    return Text.substr(0, N);
}

bool IsAsciiLetters(StringView Text)
{
    // Empty text passes; the caller checks the length separately.
    for (Char C : Text)
        if (!((C >= u'a' && C <= u'z') || (C >= u'A' && C <= u'Z')))
            return false;
    return true;
}
}

X_UNIT(XCore_Locale, "XCore.Locale", { "XCore.Classes" }, &InitLocale, &DoneLocale)

TXQVLocale* QVLocale()
{
    return Instance;
}

// ---- Language-tagged objects ----

bool TXLocalizedPersistent::AssignFrom(TPersistent* Source)
{
    // The id is copied whether or not the inherited assignment then succeeds.
    if (auto* Localized = DynamicCast<TXLocalizedPersistent>(Source))
        FLgID = Localized->FLgID;
    return inherited::AssignFrom(Source);
}

bool TXLocalizedCollectionItem::AssignFrom(TPersistent* Source)
{
    if (auto* Localized = DynamicCast<TXLocalizedCollectionItem>(Source))
        FLgID = Localized->FLgID;
    return inherited::AssignFrom(Source);
}

void TXLocalizedCollectionItem::Clear()
{
    inherited::Clear();
    FLgID = 0;
}

// ---- TXLocaleIDStringList ----

void TXLocaleIDStringList::Assign(TPersistent* Source)
{
    // Listeners of OnDefaultChanged run while the list still holds its old lines.
    if (auto* List = DynamicCast<TXLocaleIDStringList>(Source))
        SetDefaultLgID(List->FDefaultLgID);
    inherited::Assign(Source);
}

Cardinal TXLocaleIDStringList::LgIDAt(Integer Index) const
{
    Integer Value;
    // For example, "1031" gives 1031, while "abc" or "-5" gives 9.
    if (TryStrToInt(Strings(Index), Value) && Value >= 0)
        return Cardinal(Value);
    return DefaultLangID;
}

void TXLocaleIDStringList::SetDefaultLgID(Cardinal Value)
{
    FDefaultLgID = Value;
    OnDefaultChanged(this);
}

// ---- Format settings ----

void TXFormatSettingsObject::Assign(TPersistent* Source)
{
    // Copies the whole record and skips the inherited assignment; any other source goes to the
    // inherited one.
    if (auto* Other = DynamicCast<TXFormatSettingsObject>(Source)) {
        Settings = Other->Settings;
        return;
    }
    inherited::Assign(Source);
}

const TFormatSettings& InvariantFormatSettings()
{
    // Built once, on the first call. Only the number fields carry values; the date, time and list
    // separators are zero and every text and name is empty.
    static const TFormatSettings Invariant = [] {
        TFormatSettings Settings;
        Settings.CurrencyFormat = 3;
        Settings.NegCurrFormat = 8;
        Settings.ThousandSeparator = u',';
        Settings.DecimalSeparator = u'.';
        Settings.CurrencyDecimals = 2;
        Settings.DateSeparator = 0;
        Settings.TimeSeparator = 0;
        Settings.ListSeparator = 0;
        for (String* Text : { &Settings.CurrencyString, &Settings.ShortDateFormat, &Settings.LongDateFormat,
                 &Settings.TimeAMString, &Settings.TimePMString, &Settings.ShortTimeFormat, &Settings.LongTimeFormat })
            Text->clear();
        Settings.ShortMonthNames = {};
        Settings.LongMonthNames = {};
        Settings.ShortDayNames = {};
        Settings.LongDayNames = {};
        Settings.TwoDigitYearCenturyWindow = 0;
        return Settings;
    }();
    return Invariant;
}

// ---- The user's language ----

Word LangIDFromLocaleName(StringView Name)
{
    // language[_territory][.codeset][@modifier]
    size_t End = Name.find_first_of(u".@");
    // Cuts off the codeset and modifier: "de_CH.UTF-8" becomes "de_CH", and "fr_FR@euro" becomes
    // "fr_FR".
    if (End != StringView::npos)
        Name = Name.substr(0, End);
    // Either "_" or "-" splits, so "en-GB" works too; without a separator the territory is empty.
    size_t Split = Name.find_first_of(u"_-");
    StringView Language = Name.substr(0, Split);
    StringView Territory = Split == StringView::npos ? StringView() : Name.substr(Split + 1);
    // "C" is too short and "POSIX" too long, so both, like "", give 9.
    if (Language.size() < 2 || Language.size() > 3 || !IsAsciiLetters(Language))
        return DefaultLangID;
    // For example, "de_AT" yields de_DE's 0x0407, while a language outside the table yields 9.
    const XDetail::TXLocaleData* Data = XDetail::FindLocaleData(Language, Territory);
    return Data ? Data->LangID : DefaultLangID;
}

Word ReadUserDefaultLangID()
{
    // The first non-empty variable decides even when it does not parse. LC_ALL=C gives 9 without
    // looking at LANG.
    for (const char* Variable : { "LC_ALL", "LC_MESSAGES", "LANG" }) {
        const char* Value = std::getenv(Variable);
        if (Value && *Value)
            return LangIDFromLocaleName(S(Value));
    }
    return DefaultLangID;
}

// ---- TXQVLocale ----

void TXQVLocale::Init()
{
    inherited::Init();
    // The item collection is made without an owner.
    FItems = MakeOwned<TXLocalizedCollection<>>(static_cast<TPersistent*>(nullptr));
}

void TXQVLocale::BeforeDestruction()
{
    // Releases the items before the inherited teardown runs.
    FItems.reset();
    inherited::BeforeDestruction();
}

void TXQVLocale::Initialize()
{
    inherited::Initialize();
    FUserLangID = ReadUserDefaultLangID();
    FUserPrimaryLangID = GetPrimaryLangID(FUserLangID);
    // What the C library knows of the user's time locale; nothing for "C"
    // and for a locale it does not have.
    FUserTimeForms = TFormatSettings {};
    FUserTimeForms.ShortDateFormat.clear();
    FHasUserTimeForms = ReadLocaleTimeFormats("", FUserTimeForms) && !FUserTimeForms.ShortDateFormat.empty();
}

TXLocalizedCollectionItem* TXQVLocale::FindOrAddItem(Cardinal Id)
{
    // An existing item with the id is reused; otherwise a new item is appended and tagged with the
    // id.
    Integer Index = FItems->IndexOfLgID(Id);
    if (Index >= 0)
        return FItems->Items(Index);
    TXLocalizedCollectionItem* Item = FItems->Add();
    Item->SetLgID(Id);
    return Item;
}

void TXQVLocale::SplitLangID(Cardinal Id, Cardinal& Primary, Cardinal& Sub)
{
    // For example, 0x0807 gives Primary 7 and Sub 8.
    Primary = Id & 0xFF;
    Sub = (Id >> 8) & 0xFF;
}

String TXQVLocale::GetUserLangIDHex() const
{
    return HexLower(FUserLangID);
}

String TXQVLocale::GetUserPrimaryLangIDHex() const
{
    return HexLower(FUserPrimaryLangID);
}

String TXQVLocale::GetISO639Name(Cardinal Id) const
{
    const auto* Data = XDetail::FindLocaleData(Id);
    // Bare primary ids work too: GetISO639Name(9) gives "en" through en_US.
    return Data ? S(Data->ISO639) : String();
}

String TXQVLocale::GetEnglishLanguageName(Cardinal Id) const
{
    const auto* Data = XDetail::FindLocaleData(Id);
    return Data ? S(Data->EnglishName) : String();
}

String TXQVLocale::GetNativeLanguageName(Cardinal Id) const
{
    const auto* Data = XDetail::FindLocaleData(Id);
    return Data ? S(Data->NativeName) : String();
}

String TXQVLocale::GetISO3166Name(Cardinal Id) const
{
    const auto* Data = XDetail::FindLocaleData(Id);
    return Data ? S(Data->ISO3166) : String();
}

String TXQVLocale::GetISOName(Cardinal Id) const
{
    // 0x0807 gives "de-CH"; an id outside the table gives "-".
    return GetISO639Name(Id) + u"-" + GetISO3166Name(Id);
}

String TXQVLocale::GetLocaleText(Cardinal Id, Integer Kind) const
{
    // Id 0 is the neutral language and gets fixed placeholder texts.
    if (Id == 0) {
        switch (Kind) {
        case 1: return u"00";
        case 2: return u"00-00";
        case 3:
        case 4: return u"Neutral";
        default: return u"0000";
        }
    }
    switch (Kind) {
    case 1: return GetISO639Name(Id);
    case 2: return GetISOName(Id);
    case 3: return GetEnglishLanguageName(Id);
    case 4: return GetNativeLanguageName(Id);
    // Upper-case, unlike HexLower: 0x040C gives "040C".
    default: return IntToHex(Int64(Id), 4);
    }
}

void TXQVLocale::GetLocaleFormatSettings(Cardinal Id, TXFormatSettings& Settings) const
{
    Settings = TXFormatSettings {};
    const auto* User = XDetail::FindLocaleData(FUserLangID);
    const auto* Data = XDetail::FindLocaleData(Id);
    // An id outside the table counts as the user's own and takes the user's row; with no row
    // either, the platform defaults apply.
    const bool Own = !Data || Id == FUserLangID;
    if (!Data)
        Data = User;
    TFormatSettings Formats = Data ? Data->Formats : TFormatSettings {};
    // Only the date and time fields are overlaid; currency, numbers and names stay the table's.
    if (Own && FHasUserTimeForms) {
        // The user's own dates and times are the time locale's; the names
        // stay the language table's, which the calendar pages follow.
        const TFormatSettings& T = FUserTimeForms;
        Formats.ShortDateFormat = T.ShortDateFormat;
        Formats.LongDateFormat = T.LongDateFormat;
        Formats.DateSeparator = T.DateSeparator;
        Formats.TimeSeparator = T.TimeSeparator;
        Formats.ShortTimeFormat = T.ShortTimeFormat;
        Formats.LongTimeFormat = T.LongTimeFormat;
        Formats.TimeAMString = T.TimeAMString;
        Formats.TimePMString = T.TimePMString;
    }
    FormatSettingsFromRTL(Formats, Settings);
    // The week starts where the user's time locale has it; the table
    // answers for a locale the C library does not have.
    Integer Day = FHasUserTimeForms ? LocaleFirstDayOfWeek(UserTimeLocaleName()) : -1;
    if (Day < 0 || Day > 6)
        Day = User ? User->FirstDayOfWeek : -1;
    // Converts 0–6 into 1–7; en_US's table value of 6 gives FirstDay 7, Sunday.
    Settings.FirstDay = Day >= 0 && Day <= 6 ? Day + 1 : 1;
}

namespace {
// The fields the platform's settings and the stored record share by name.
template<class S, class D>
void CopySharedFormats(const S& Source, D& Dest)
{
    Dest.CurrencyFormat = Source.CurrencyFormat;
    Dest.NegCurrFormat = Source.NegCurrFormat;
    Dest.ThousandSeparator = Source.ThousandSeparator;
    Dest.DecimalSeparator = Source.DecimalSeparator;
    Dest.CurrencyDecimals = Source.CurrencyDecimals;
    Dest.DateSeparator = Source.DateSeparator;
    Dest.TimeSeparator = Source.TimeSeparator;
    Dest.ListSeparator = Source.ListSeparator;
    Dest.CurrencyString = Source.CurrencyString;
    Dest.ShortDateFormat = Source.ShortDateFormat;
    Dest.LongDateFormat = Source.LongDateFormat;
    Dest.TimeAMString = Source.TimeAMString;
    Dest.TimePMString = Source.TimePMString;
    Dest.ShortTimeFormat = Source.ShortTimeFormat;
    Dest.LongTimeFormat = Source.LongTimeFormat;
    Dest.ShortMonthNames = Source.ShortMonthNames;
    Dest.LongMonthNames = Source.LongMonthNames;
    Dest.TwoDigitYearCenturyWindow = Source.TwoDigitYearCenturyWindow;
}
}

void TXQVLocale::FormatSettingsFromRTL(const TFormatSettings& Source, TXFormatSettings& Dest)
{
    // A placeholder; GetLocaleFormatSettings overwrites FirstDay afterwards.
    Dest.FirstDay = 1;
    CopySharedFormats(Source, Dest);
    // The platform's weeks start on Sunday, the record's on Monday.
    for (size_t I = 0; I < 7; ++I) {
        // Record index 0 (Monday) takes platform index 1, and record index 6 (Sunday) takes
        // platform index 0.
        Dest.ShortDayNames[I] = Source.ShortDayNames[(I + 1) % 7];
        Dest.LongDayNames[I] = Source.LongDayNames[(I + 1) % 7];
        // Taken from the rotated short name: "Mon" gives "M", and French "lun." gives "l".
        Dest.UltraShortDayNames[I] = FirstChar(Dest.ShortDayNames[I]);
    }
}

void TXQVLocale::FormatSettingsToRTL(const TXFormatSettings& Source, TFormatSettings& Dest)
{
    // The inverse rotation. FirstDay and UltraShortDayNames are not carried over.
    CopySharedFormats(Source, Dest);
    for (size_t I = 0; I < 7; ++I) {
        Dest.ShortDayNames[(I + 1) % 7] = Source.ShortDayNames[I];
        Dest.LongDayNames[(I + 1) % 7] = Source.LongDayNames[I];
    }
}

// ---- Routines on the global object ----

Cardinal GetUserLangID()
{
    // With no instance, the environment is read on every call.
    return Instance ? Instance->UserLangID() : ReadUserDefaultLangID();
}

Cardinal GetPrimaryLangID(Cardinal Id)
{
    return TXQVLocale::GetPrimaryLangID(Id);
}

void SplitLangID(Cardinal Id, Cardinal& Primary, Cardinal& Sub)
{
    TXQVLocale::SplitLangID(Id, Primary, Sub);
}
