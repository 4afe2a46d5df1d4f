/*
 * Converts published property values to and from text, choosing the conversion by the property's
 * type kind. GetPropValueText reads through the typed getters and formats the value.
 * SetPropValueText parses with TextToOrd, GetEnumValue, StringToSet or TryTextToFloat and writes
 * through the setters. A parse failure becomes EConvertError "Invalid value '...' for property
 * ...", and a kind with no text form raises in both directions. A method property is written as
 * the name of a method of MethodRoot's class.
 */
#include "platform/rtl/StrUtils.h"
#include "platform/rtl/TypInfo.h"

String VarToStr(const TVariant& V)
{
    return std::visit(
        [](const auto& X) -> String {
            using T = std::decay_t<decltype(X)>;
            if constexpr (std::is_same_v<T, std::monostate> || std::is_same_v<T, TVarNull>)
                return {};
            else if constexpr (std::is_same_v<T, bool>)
                return X ? u"True" : u"False";
            else if constexpr (std::is_same_v<T, double>)
                return FloatToText(X);
            else if constexpr (std::is_same_v<T, String>)
                return X;
            else
                return IntToStr(X);
        },
        V.Value);
}

String GetPropValueText(TObject* Instance, const TPropInfo* Prop)
{
    const TTypeInfo* T = Prop->PropType;
    switch (T->Kind) {
    case tkInteger:
    case tkInt64: {
        Int64 V = GetOrdProp(Instance, Prop);
        String Ident;
        // An identifier mapping on the type takes precedence over the number. Without one, an
        // unsigned 64-bit type prints its bit pattern as unsigned, so a stored -1 shows as
        // 18446744073709551615.
        if (T->IntToIdent && T->IntToIdent(V, Ident))
            return Ident;
        return T->OrdType == otUQWord ? UIntToStr(UInt64(V)) : IntToStr(V);
    }
    case tkChar: return String(1, Char(GetOrdProp(Instance, Prop)));
    case tkEnumeration: return GetEnumName(T, GetOrdProp(Instance, Prop));
    case tkSet: return SetToString(T, UInt64(GetOrdProp(Instance, Prop)));
    case tkFloat: return FloatToText(GetFloatProp(Instance, Prop));
    case tkUString: return GetStrProp(Instance, Prop);
    case tkVariant: return VarToStr(GetVariantProp(Instance, Prop));
    case tkMethod: {
        TMethod M = GetMethodProp(Instance, Prop);
        return M.Code ? M.Code->Name : String();
    }
    default: throw EConvertError(u"Property " + Prop->Name + u" has no text form");
    }
}

namespace {
[[noreturn]] void BadValue(const TPropInfo* Prop, StringView Text)
{
    throw EConvertError(u"Invalid value '" + String(Text) + u"' for property " + Prop->Name);
}

Int64 TextToOrd(const TPropInfo* Prop, StringView Text)
{
    const TTypeInfo* T = Prop->PropType;
    String S = Trim(Text);
    Int64 V = 0;
    if (T->IdentToInt && T->IdentToInt(S, V))
        return V;
    // Plain decimal text for an unsigned 64-bit type is parsed here, because TryStrToInt64 stops
    // at the Int64 maximum. Text that starts with a minus sign or '$' goes on to TryStrToInt64.
    if (T->OrdType == otUQWord && !S.empty() && S[0] != u'-' && S[0] != u'$') {
        // Beyond Int64: parse by hand into the unsigned bit pattern.
        UInt64 U = 0;
        for (Char C : S) {
            // This guard keeps U*10+digit within UINT64_MAX. With U = 1844674407370955161 and
            // digit 6, the bound (UINT64_MAX-6)/10 is 1844674407370955160, so the text is
            // rejected; with digit 5 it passes and gives the maximum.
            if (C < u'0' || C > u'9' || U > (UINT64_MAX - (C - u'0')) / 10)
                BadValue(Prop, Text);
            U = U * 10 + UInt64(C - u'0');
        }
        return Int64(U);
    }
    if (!TryStrToInt64(S, V))
        BadValue(Prop, Text);
    // Hex text may still give a negative bit pattern ("$FFFFFFFFFFFFFFFF" gives -1), and that is
    // kept; only an explicit minus sign is rejected for an unsigned type.
    if (T->OrdType == otUQWord && V < 0 && S[0] == u'-')
        BadValue(Prop, Text);
    return V;
}
}

void SetPropValueText(TObject* Instance, const TPropInfo* Prop, StringView Text, TObject* MethodRoot)
{
    const TTypeInfo* T = Prop->PropType;
    switch (T->Kind) {
    case tkInteger:
    // An EPropertyError raised while parsing or setting is reported with the same "Invalid value"
    // message as a parse failure.
    case tkInt64: try { SetOrdProp(Instance, Prop, TextToOrd(Prop, Text));
        } catch (const EPropertyError&) {
            BadValue(Prop, Text);
        }
        return;
    case tkChar:
        // Char text is not trimmed: it must be exactly one code unit.
        if (Text.size() != 1)
            BadValue(Prop, Text);
        SetOrdProp(Instance, Prop, Int64(Text[0]));
        return;
    case tkEnumeration: {
        Int64 V = GetEnumValue(T, Trim(Text));
        // A negative answer from GetEnumValue is taken as a name the type does not have.
        if (V < 0)
            BadValue(Prop, Text);
        SetOrdProp(Instance, Prop, V);
        return;
    }
    case tkSet: SetOrdProp(Instance, Prop, Int64(StringToSet(T, Text))); return;
    case tkFloat: {
        double V = 0;
        if (!TryTextToFloat(Text, V))
            BadValue(Prop, Text);
        SetFloatProp(Instance, Prop, V);
        return;
    }
    case tkUString: SetStrProp(Instance, Prop, String(Text)); return;
    case tkVariant: SetVariantProp(Instance, Prop, TVariant(String(Text))); return;
    case tkMethod: {
        // Empty text clears the handler. The check comes before trimming, so blank text goes on to
        // the method lookup.
        if (Text.empty()) {
            SetMethodProp(Instance, Prop, TMethod {});
            return;
        }
        if (!MethodRoot)
            throw EConvertError(u"No object to find method " + String(Text) + u" in");
        const TMethodInfo* Code = MethodAddress(MethodRoot->ClassType(), Trim(Text));
        if (!Code)
            throw EConvertError(u"Method " + String(Text) + u" not found");
        try {
            SetMethodProp(Instance, Prop, TMethod { Code, MethodRoot });
        } catch (const EInvalidCast& E) {
            throw EConvertError(E.Message());
        }
        return;
    }
    default: throw EConvertError(u"Property " + Prop->Name + u" has no text form");
    }
}
