// TRadOzar: the base of the framework's desktop forms. It gives a form its settings (TFormConfig) and
// report settings, the initialise / finalise protocol, the form factory MakeForm (which creates any form
// class, announces it in the framework's window state and calls the form's own "Initialize" found by name
// through the framework's reflection), the look pass (ApplyFormDefaults: the property rules by control
// class, the special looks, the pictures by control name) and the edit-state pass (SetPropertiesExtend:
// enabled, read-only and colours by the number in each control's "Tag" property), and it tracks the active
// and the previous control.
//
// Controls are Qt widgets; the rules name the framework's control classes, which FrameworkClassName maps
// from the Qt classes (QLineEdit is "TEdit", QTableWidget "TAdvColumnGrid", ...). A widget's "Tag" is its
// dynamic property "Tag" (0 when unset). Main thread only.
#pragma once

#include "RadOzar/CollectionsClass.h"
#include "RadOzar/ConstantsClass.h"
#include "RadOzar/RadOzarLibrary.h"
#include "RadOzar/VariablesClass.h"
#include "Zedirivez/Horse/model/ModelBase.h"

#include <QAction>
#include <QPointer>
#include <QVariant>
#include <QWidget>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

// The parameters handed to a form's "Initialize" (one reflected argument).
class TFormParams : public TMetaObject {
    NB_CLASS(TFormParams, NoTable().Unit("RadOzar"))
public:
    TArrayValue Params;
};

// The report settings handed to a form's "InitializeReportConfig".
class TFormReportParams : public TMetaObject {
    NB_CLASS(TFormReportParams, NoTable().Unit("RadOzar"))
public:
    TReportConfig Config;
};

// One property rule (a TProperty of the framework with a Qt value): the property path, its value and the
// framework classes it is for.
struct TWidgetRule {
    std::string Name;
    QVariant Value;
    std::vector<std::string> PointerList;
};
using TPropertyRules = std::map<int, TWidgetRule>;

// Containers whose controls take the framework's tab-order step (SelectNext honours the tab stops in them),
// known to the form base by the interface's GUID alone.
class ISelectNextContainer {
public:
    static constexpr const char* GUID = "{5222D693-AFAA-4FAA-95B6-E0FBE97A173A}";
    virtual ~ISelectNextContainer() = default;
};

template <class T>
class TFinalizedForm;

class TRadOzar : public QWidget, public TMetaObject {
    NB_CLASS(TRadOzar, NoTable().Unit("RadOzar").Method("Initialize", &Self::InitializeParams))

public:
    explicit TRadOzar(QWidget* AParent = nullptr);
    ~TRadOzar() override;

    // Builds a form of class T (the constructor creates its controls), then decides its initialise mode
    // as the framework's constructor does and initialises it when the mode is eimLocal.
    // The form is made as a TFinalizedForm<T>, so that its Finalize runs before its destruction begins.
    template <class T, class... A>
    static T* Create(QWidget* AParent, const TArrayValue& AParams, A&&... AArgs) {
        T* form = new TFinalizedForm<T>(std::forward<A>(AArgs)...);
        if (AParent) form->setParent(AParent, form->windowFlags());
        try {
            form->AfterConstruction(AParams);
        } catch (...) {
            delete form;
            throw;
        }
        return form;
    }

    virtual void Initialize(const TArrayValue& AParams);
    virtual void Initialize(QWidget* ASender);
    virtual void InitializeFrame(QWidget* AFrame);
    // Releases the screen hook and runs the settings' OnFinalize. Forms made by Create or MakeForm run it
    // (through FinalizeForm) before their destruction begins; the base's destructor runs only its own
    // part for a form that was not finalized, as the derived form is gone by then.
    virtual void Finalize();
    // Finalize, once.
    void FinalizeForm();
    bool Finalized() const { return FFinalized; }

    // The form factory. AFactory creates the form (the application owns it: it has no parent). Any
    // failure clears AReference and is raised again.
    static void MakeForm(QObject* ASender, const std::function<QWidget*()>& AFactory, QWidget*& AReference,
                         TStyleFormShow AShow, const TFormConfig* AFormConfig, const TReportConfig* AReportConfig,
                         const TArrayValue& AParams, QAction* AMenuItem);
    template <class T>
    static T* MakeForm(TStyleFormShow AShow, const TFormConfig* AFormConfig, const TArrayValue& AParams,
                       QAction* AMenuItem = nullptr, const TReportConfig* AReportConfig = nullptr) {
        QWidget* reference = nullptr;
        MakeForm(
            nullptr,
            [] {
                if constexpr (std::is_base_of_v<TRadOzar, T>) return static_cast<QWidget*>(new TFinalizedForm<T>());
                else return static_cast<QWidget*>(new T());
            },
            reference, AShow, AFormConfig, AReportConfig, AParams, AMenuItem);
        return dynamic_cast<T*>(reference);
    }

    // The edit-state pass over the controls of ASender (a form or a frame).
    static void SetPropertiesExtend(QWidget* ASender, bool AInEdit, bool AClearGrid);

    void ActiveControlChanged(QWidget* ANow);
    // Moves the focus from ACurControl to the next (or previous) control of the window. When what owns
    // ACurControl (its parent widget) is a TRadOzar, a frame (framework class "TFrame") or an
    // ISelectNextContainer, ACheckTabStop keeps to controls that take the focus by tab; under any other
    // owner the step takes every control that takes the focus.
    void SelectNext(QWidget* ACurControl, bool AGoForward, bool ACheckTabStop);

    // The form's position and style as designed (a form sets them in its constructor) or as its settings
    // gave them. Centred positions centre the window on its screen (poMainFormCenter and poOwnerFormCenter
    // on the parent window when there is one); fsStayOnTop keeps the window above the others.
    TPosition Position() const { return FPosition; }
    void SetPosition(TPosition AValue);
    TFormStyle FormStyle() const { return FFormStyle; }
    void SetFormStyle(TFormStyle AValue);

    // ---- the look pass ----
    // The image-name table: control name in upper case -> image name.
    TRadOzarExDict* BuildImageNameDict();
    static std::string GetImageName(const std::string& AName, const TRadOzarExDict& ADict);
    // The rules of the table; restricted to AComponent's class, or all of them.
    std::unique_ptr<TPropertyRules> BuildPropertyRules(QWidget* AComponent, bool ARestrict, bool AReadOnly);
    void AddPropertyRule(QWidget* AComponent, TPropertyRules& ARules, const std::string& AName, const QVariant& AValue,
                         const std::vector<std::string>& AClasses);
    void ApplyPropertyRules(QWidget* AComponent, const TPropertyRules& ARules, const TRadOzarExDict& ADict);

    // The framework class name of a widget (its "radozarClass" property, else the mapping of its Qt class).
    static std::string FrameworkClassName(const QWidget* AWidget);
    static int Tag(const QObject* AObject) { return AObject->property("Tag").toInt(); }
    static void SetTag(QObject* AObject, int ATag) { AObject->setProperty("Tag", ATag); }
    // A colour of the framework (a Windows colour reference, blue in the high byte) as a QColor.
    static QColor ToQColor(TColor AColor);

    TFormConfig* FormConfig() { return FFormConfig.get(); }
    TReportConfig* ReportConfig() { return FReportConfig.get(); }
    QWidget* ActiveWinControl() const { return FActiveWinControl; }
    QWidget* PreviousWinControl() const { return FPreviousWinControl; }
    std::string Sigla;

    void AfterConstruction(const TArrayValue& AParams);

protected:
    virtual void ApplyFormDefaults(QWidget* AForm);

private:
    void InitializeParams(const TMetaValue& AParams);

    QPointer<QWidget> FActiveWinControl, FPreviousWinControl;
    std::unique_ptr<TFormConfig> FFormConfig;
    std::unique_ptr<TReportConfig> FReportConfig;
    std::unique_ptr<TRadOzarExDict> FResultTemp;
    std::unique_ptr<TRadOzarExDict> FImageNames;
    QMetaObject::Connection FFocusHook;
    bool FFinalized = false;
    TPosition FPosition = TPosition::poDesigned;
    TFormStyle FFormStyle = TFormStyle::fsNormal;
};

// A form of class T whose Finalize runs while T is still whole: its destructor, the first of the chain,
// finalizes it.
template <class T>
class TFinalizedForm final : public T {
public:
    using T::T;
    ~TFinalizedForm() override { this->FinalizeForm(); }
};
