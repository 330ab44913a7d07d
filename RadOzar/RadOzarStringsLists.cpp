// TRadOzarStrings: texts taken apart into lists, and the key/value string lists.
#include "RadOzar/RadOzarStrings.h"

#include "Zedirivez/lib/TextCodec.h"

#include <stdexcept>

namespace {

// Lists are cut by code point, so an accented separator counts as one character although it takes
// several bytes in UTF-8.
std::u32string ListChars(const std::string& text) { return TTextCodec::Utf8ToCodePoints(text); }
std::string ListText(const std::u32string& chars) { return TTextCodec::CodePointsToUtf8(chars); }

const TStrings& RequireList(const TStrings* AStrings) {
    if (!AStrings) throw std::invalid_argument("the string list is not assigned");
    return *AStrings;
}

}  // namespace

// Rebuilds the text from the pieces that Split returns, without the last one; a single piece
// therefore leaves an empty text.
std::string TRadOzarStrings::DeleteLastTag(const std::string& AValue, const std::string& ATag) {
    std::vector<std::string> parts = Split(AValue, ATag);
    if (!parts.empty()) parts.pop_back();
    std::string out;
    for (const auto& part : parts) out += out.empty() ? part : ATag + part;
    return out;
}

// The last character is content even when it equals the separator, so "a,b" gives "a" and "b"
// while "a," gives the single item "a,".
TArrayVariant TRadOzarStrings::Explode(char32_t ACharSeparator, const std::string& AContext, bool AForceResultPair) {
    // One unset item exists from the start and the first piece fills it, so an empty context still
    // returns one item.
    TArrayVariant items(1);
    bool first = true;
    const std::u32string chars = ListChars(AContext);
    std::u32string item;
    for (size_t i = 0; i < chars.size(); ++i) {
        const bool last = i + 1 == chars.size();
        if (last || chars[i] == ACharSeparator) {
            if (last) item += chars[i];
            if (first) items[0] = TVariant(ListText(item));
            else items.emplace_back(ListText(item));
            first = false;
            item.clear();
        } else {
            item += chars[i];
        }
    }
    // An odd count gets an empty partner: "a,b,c" becomes four items, the last one blank.
    if (AForceResultPair && items.size() % 2 != 0) items.emplace_back(std::string());
    return items;
}

// Reads the pieces two by two as key and value and appends them to what the list already holds.
// With the flag set, "|k|v|" is first cut to "k|v" and then adds key k with value v.
void TRadOzarStrings::ExplodeToStrings(TStrings* AStrings, char32_t ACharSeparator, const std::string& AContext,
                                       bool ARemoveSeparatorStartAndEnd) {
    RequireList(AStrings);
    std::u32string text = ListChars(AContext);
    if (ARemoveSeparatorStartAndEnd) {
        // One character goes from each end, whatever it is. The second test covers a text of one
        // character, already empty by then.
        if (!text.empty()) text.erase(0, 1);
        if (!text.empty()) text.pop_back();
    }
    // Without this return, Explode would turn the empty text into a pair and a blank entry would
    // be added.
    if (text.empty()) return;
    const TArrayVariant items = Explode(ACharSeparator, ListText(text), true);
    for (size_t i = 0; i + 1 < items.size(); i += 2) StringsObjectAdd(AStrings, items[i].AsText(), items[i + 1].AsText());
}

// Only the first code point of the separator is used; the rest is ignored.
void TRadOzarStrings::ExplodeToStrings(TStrings* AStrings, const std::string& ACharSeparator, const std::string& AContext,
                                       bool ARemoveSeparatorStartAndEnd) {
    const std::u32string separator = ListChars(ACharSeparator);
    if (separator.empty()) throw std::invalid_argument("ExplodeToStrings: the separator is empty");
    ExplodeToStrings(AStrings, separator[0], AContext, ARemoveSeparatorStartAndEnd);
}

// The value becomes the list's text and the key travels in an attached object, whose ownership
// passes to the list. Keys are not checked for duplicates.
void TRadOzarStrings::StringsObjectAdd(TStrings* AStrings, const std::string& AKey, const std::string& AValue) {
    RequireList(AStrings);
    AStrings->AddObject(AValue, std::make_unique<TValueObject>(TVariant(AKey)));
}

// A null list, an index out of range or an entry whose object is not a TValueObject gives an empty
// key, whereas the Find methods throw on a null list.
std::string TRadOzarStrings::StringsObjectGetKey(const TStrings* AStrings, int AIndex) {
    if (!AStrings || AIndex < 0 || AIndex >= AStrings->Count()) return std::string();
    const auto* key = dynamic_cast<const TValueObject*>(AStrings->Objects(AIndex));
    return key ? key->Value().AsText() : std::string();
}

std::string TRadOzarStrings::StringsObjectGetValue(const TStrings* AStrings, int AIndex) {
    if (!AStrings || AIndex < 0 || AIndex >= AStrings->Count()) return std::string();
    return AStrings->Strings(AIndex);
}

// Linear search with exact comparison; among duplicate keys the lowest index wins, and entries
// without a key object are passed over.
int TRadOzarStrings::StringsObjectFindByKey(const TStrings* AStrings, const std::string& AKey, int AResultNotFound) {
    const TStrings& list = RequireList(AStrings);
    for (int i = 0; i < list.Count(); ++i) {
        const auto* key = dynamic_cast<const TValueObject*>(list.Objects(i));
        if (key && key->Value().AsText() == AKey) return i;
    }
    return AResultNotFound;
}

// Matching follows the list's own IndexOf; a negative result is replaced by the caller's not-found
// number.
int TRadOzarStrings::StringsObjectFindByValue(const TStrings* AStrings, const std::string& AValue, int AResultNotFound) {
    const int at = RequireList(AStrings).IndexOf(AValue);
    return at < 0 ? AResultNotFound : at;
}
