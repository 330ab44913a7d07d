// TReturnError: the outcome of a validation, save or delete step: a success flag, an optional success
// message and a list of field errors kept as JSON array text, each item {"path", "message"}.
#pragma once

#include <string>

enum class TCastJson { tcString, tcJson };

struct TReturnError {
    std::string Ferror = "[]";
    bool status = true;
    std::string messageSucesso;

    void New() {
        Ferror = "[]";
        status = true;
        messageSucesso.clear();
    }
    void Clear() { Ferror = "[]"; }
    // Appends {"path": APath, "message": AMessage}; a message that parses as JSON is embedded as JSON.
    // The status is left to the caller.
    void add(std::nullptr_t, const std::string& AField, const std::string& AMessage) { addPath(AField, AMessage); }
    // With a model, "path" is the JSON name of its field "F" + AField (empty when it has none).
    template <class TModel>
    void add(const TModel* Amodel, const std::string& AField, const std::string& AMessage) {
        if (!Amodel) return addPath(AField, AMessage);
        const auto* f = Amodel->GetMeta().ByName("F" + AField);
        addPath(f ? f->JsonName : std::string(), AMessage);
    }
    void addPath(const std::string& APath, const std::string& AMessage);
    // The list as text: tcString keeps characters as they are, tcJson escapes those outside ASCII. A damaged
    // list reads as "[]" and is repaired.
    std::string error(TCastJson ACastJson = TCastJson::tcString);
    int errorCount();
};
