// TfrmPDFViewer: the framework's window for reading a PDF file (poppler): pages, zoom, rotation, printing
// the current page, saving a copy, saving the current page as a picture and the document's information.
// The modules library opens it through the form factory with the file name as its one parameter. It is
// not a TRadOzar; its "Initialize" is found by name through the framework's reflection.
#pragma once

#include "RadOzar/ConstantsClass.h"
#include "Zedirivez/Horse/model/ModelBase.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QWidget>

#include <memory>
#include <optional>
#include <string>

class QPrinter;
namespace Poppler {
class Document;
}

class TfrmPDFViewer : public QWidget, public TMetaObject {
    NB_CLASS(TfrmPDFViewer, NoTable().Unit("RadOzar.Modules.View.PDFViewer").Method("Initialize", &Self::InitializeParams))

public:
    enum class TRotation { Normal, Rotate90Clockwise, Rotate180, Rotate90CounterClockwise };

    TfrmPDFViewer();
    ~TfrmPDFViewer() override;

    // The first parameter, as text, is the file to show.
    void Initialize(const TArrayValue& AParams);
    const std::string& PDFFileName() const { return FFileName; }

    // The toolbar's actions.
    void SpeedButtonOpenPdfClick(bool AFromClick);
    void SpeedButtonShowInfoClick();
    void SpeedButtonShowTextClick();
    void SpeedButtonPageNumberClick();
    void SpeedButtonSaveAsClick();
    void SpeedButtonSaveBitmapClick();
    void SpeedButtonPrintClick();
    void ComboBoxZoomChange();
    void ApplyZoom();
    void GoToPage(int APageNumber);  // 1-based
    void RotateLeft();
    void RotateRight();

    // What the dialogs lead to.
    void SaveCopy(const std::string& AFileName);
    void SaveBitmap(const std::string& AFileName);
    void PrintCurrentPage(QPrinter& APrinter);
    // A click on the view at a point of the shown page: a web link shows its address in a message box
    // (PdfViewWebLinkClick), a link into the document goes to its page. Whether the point held a link.
    bool PdfViewLinkClick(const QPoint& AViewPoint);
    void PdfViewWebLinkClick(const std::string& ALink);
    // The information box's text.
    std::string InfoText() const;

    int PageNumber() const { return FPage + 1; }
    int PageCount() const;
    TRotation Rotation() const { return FRotation; }
    double ZoomPercent() const { return FZoom; }
    // "zoom", "fitWidth", "fitHeight" or "auto".
    std::string ScaleMode() const { return FScaleMode; }
    bool DocumentActive() const { return FDocument != nullptr; }
    Poppler::Document* Document() const { return FDocument.get(); }

    QToolButton *SpeedButtonOpenPdf, *SpeedButtonShowInfo, *SpeedButtonShowText, *SpeedButtonPreviousPage,
        *SpeedButtonNextPage, *SpeedButtonSaveAs, *SpeedButtonFirstPage, *SpeedButtonLastPage, *SpeedButtonPrint,
        *SpeedButtonPageNumber, *SpeedButtonZoomOut, *SpeedButtonZoomIn, *SpeedButtonRotateLeft, *SpeedButtonRotateRight,
        *SpeedButtonSettings, *SpeedButtonSearch, *SpeedButtonSaveBitmap;
    QComboBox* ComboBoxZoom;
    QLineEdit* EditSearch;
    QLabel* PdfView;  // the rendered page
    // The top panel's progress panel with its bar and "Cancel" button: designed, never shown.
    QWidget* PanelProgress;
    QProgressBar* ProgressBar;
    QPushButton* ButtonCancel;

protected:
    void closeEvent(QCloseEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    bool eventFilter(QObject* AWatched, QEvent* AEvent) override;

private:
    void InitializeParams(const TMetaValue& AParams);
    void PdfViewPageChange();
    void CloseDocument();
    void Render();
    void SetToolbarEnabled(bool AEnabled);
    QImage RenderPage(double ADpi, bool ARotated) const;
    // A point of the view as a point of the unrotated page, each coordinate from 0 to 1.
    std::optional<QPointF> PagePoint(const QPoint& AViewPoint) const;

    std::unique_ptr<Poppler::Document> FDocument;
    std::string FFileName, FPassword;
    int FPage = 0;
    double FZoom = 100;
    std::string FScaleMode = "fitWidth";
    TRotation FRotation = TRotation::Normal;
    QScrollArea* FScroll;
};
