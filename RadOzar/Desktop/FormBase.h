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

class TRadOzar : public QWidget, public TMetaObject {
    NB_CLASS(TRadOzar, NoTable().Unit("RadOzar").Method("Initialize", &Self::InitializeParams))

public:
    explicit TRadOzar(QWidget* AParent = nullptr);
    ~TRadOzar() override;

    // Builds a form of class T (the constructor creates its controls), then decides its initialise mode
    // as the framework's constructor does and initialises it when the mode is eimLocal.
    template <class T, class... A>
    static T* Create(QWidget* AParent, const TArrayValue& AParams, A&&... AArgs) {
        auto* form = new T(std::forward<A>(AArgs)...);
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
    virtual void Finalize();

    // The form factory. AFactory creates the form (the application owns it: it has no parent). Any
    // failure clears AReference and is raised again.
    static void MakeForm(QObject* ASender, const std::function<QWidget*()>& AFactory, QWidget*& AReference,
                         TStyleFormShow AShow, const TFormConfig* AFormConfig, const TReportConfig* AReportConfig,
                         const TArrayValue& AParams, QAction* AMenuItem);
    template <class T>
    static T* MakeForm(TStyleFormShow AShow, const TFormConfig* AFormConfig, const TArrayValue& AParams,
                       QAction* AMenuItem = nullptr, const TReportConfig* AReportConfig = nullptr) {
        QWidget* reference = nullptr;
        MakeForm(nullptr, [] { return static_cast<QWidget*>(new T()); }, reference, AShow, AFormConfig, AReportConfig,
                 AParams, AMenuItem);
        return dynamic_cast<T*>(reference);
    }

    // The edit-state pass over the controls of ASender (a form or a frame).
    static void SetPropertiesExtend(QWidget* ASender, bool AInEdit, bool AClearGrid);

    void ActiveControlChanged(QWidget* ANow);
    // Moves the focus from ACurControl to the next (or previous) control; with ACheckTabStop only controls
    // that take the focus by tab.
    void SelectNext(QWidget* ACurControl, bool AGoForward, bool ACheckTabStop);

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
};
