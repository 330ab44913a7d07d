/*
 * Shows one page of a PDF at a time in a Qt window and lets the user move, zoom, turn, print and
 * save it. Opening a file loads it through poppler, unlocks it if needed and stores it in
 * FDocument; from there control runs through PdfViewPageChange, ApplyZoom and Render, which draws
 * page FPage into the PdfView label. Moves enter that chain at PdfViewPageChange, while zooming,
 * turning and resizing enter at ApplyZoom. FPage counts from 0 but callers and the toolbar count
 * from 1. The last two functions let the rest of the program test a file for text or open it here
 * or in an external program.
 */
#include "RadOzar/Desktop/PDFViewer.h"

#include "RadOzar/Desktop/Controls.h"
#include "RadOzar/Desktop/FormBase.h"
#include "RadOzar/MessageClass.h"
#include "RadOzar/VariantClass.h"
#include "platform/desktop/Desktop.h"

#include <poppler/qt5/poppler-qt5.h>

#include <QApplication>
#include <QCloseEvent>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QInputDialog>
#include <QMouseEvent>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QVBoxLayout>

#include <filesystem>
#include <optional>
#include <vector>
#include <stdexcept>

namespace {

// Reads the std::string as UTF-8, so accented file names and messages survive the conversion.
QString Q(const std::string& s) { return QString::fromStdString(s); }

// ApplyZoom uses the zoom box's index as the subscript here, so the order must match the first ten
// items added to ComboBoxZoom: index 4 is "100%" there and 100 here.
const int kZoomPercents[] = {10, 25, 50, 75, 100, 125, 150, 200, 400, 800};

// Poppler counts quarter turns clockwise, so one turn counterclockwise becomes 270 degrees.
Poppler::Page::Rotation PopplerRotation(TfrmPDFViewer::TRotation r) {
    switch (r) {
        case TfrmPDFViewer::TRotation::Rotate90Clockwise: return Poppler::Page::Rotate90;
        case TfrmPDFViewer::TRotation::Rotate180: return Poppler::Page::Rotate180;
        case TfrmPDFViewer::TRotation::Rotate90CounterClockwise: return Poppler::Page::Rotate270;
        default: return Poppler::Page::Rotate0;
    }
}

// Whether one of the first five pages holds more than 10 characters of text.
bool Searchable(Poppler::Document& doc) {
    // Keeps the loop inside documents shorter than five pages; one with no pages gives false.
    const int n = std::min(doc.numPages(), 5);
    for (int i = 0; i < n; ++i) {
        std::unique_ptr<Poppler::Page> page(doc.page(i));
        if (!page) throw std::runtime_error("Falha ao ler a página " + std::to_string(i + 1));
        // An empty rectangle asks poppler for the text of the whole page. Exactly 10 characters do
        // not count, 11 do, and the first page that passes ends the search.
        if (page->text(QRectF()).size() > 10) return true;
    }
    return false;
}

}  // namespace

// Builds the widgets first and connects the signals last. The order matters for the zoom box:
// setting its first index would otherwise run ComboBoxZoomChange, which uses PdfView before that
// label exists.
TfrmPDFViewer::TfrmPDFViewer() {
    setObjectName("frmPDFViewer");
    setWindowTitle("Visualizador de arquivos PDF");
    resize(941, 647);
    setFont(QFont("Tahoma"));
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    // The top panel: a progress panel that is never shown, then the toolbar.
    PanelProgress = new QWidget(this);
    PanelProgress->setObjectName("PanelProgress");
    auto* progress = new QHBoxLayout(PanelProgress);
    ProgressBar = new QProgressBar(PanelProgress);
    ProgressBar->setObjectName("ProgressBar");
    progress->addWidget(ProgressBar, 1);
    ButtonCancel = new QPushButton("Cancel", PanelProgress);
    ButtonCancel->setObjectName("ButtonCancel");
    progress->addWidget(ButtonCancel);
    PanelProgress->hide();
    root->addWidget(PanelProgress);
    auto* toolbar = new QWidget(this);
    toolbar->setObjectName("PanelTop");
    auto* t = new QHBoxLayout(toolbar);
    // Takes the member pointer by reference, so the call itself fills the field. Without a caption
    // the hint is also the button's text, and each button starts disabled because it needs an open
    // document.
    auto button = [&](QToolButton*& b, const char* name, const char* hint, const char* caption = nullptr) {
        b = new QToolButton(toolbar);
        b->setObjectName(name);
        b->setToolTip(QString::fromUtf8(hint));
        b->setText(QString::fromUtf8(caption ? caption : hint));
        b->setAutoRaise(true);
        b->setEnabled(false);
        t->addWidget(b);
    };
    button(SpeedButtonOpenPdf, "SpeedButtonOpenPdf", "Abrir arquivo PDF");
    // The one action that works without a document.
    SpeedButtonOpenPdf->setEnabled(true);
    button(SpeedButtonShowInfo, "SpeedButtonShowInfo", "Informações");
    button(SpeedButtonShowText, "SpeedButtonShowText", "Mostrar somente texto");
    button(SpeedButtonPreviousPage, "SpeedButtonPreviousPage", "Página anterior", "<");
    button(SpeedButtonNextPage, "SpeedButtonNextPage", "Próxima página", ">");
    button(SpeedButtonSaveAs, "SpeedButtonSaveAs", "Salvar como...");
    button(SpeedButtonFirstPage, "SpeedButtonFirstPage", "Primeira página", "|<");
    button(SpeedButtonLastPage, "SpeedButtonLastPage", "Última página", ">|");
    button(SpeedButtonPrint, "SpeedButtonPrint", "Imprimir");
    button(SpeedButtonPageNumber, "SpeedButtonPageNumber", "Selecione a página", "0 de 0");
    button(SpeedButtonZoomOut, "SpeedButtonZoomOut", "Menos zoom", "-");
    button(SpeedButtonZoomIn, "SpeedButtonZoomIn", "Mais zoom", "+");
    button(SpeedButtonRotateLeft, "SpeedButtonRotateLeft", "Girar para esquerda", "\u21BA");
    button(SpeedButtonRotateRight, "SpeedButtonRotateRight", "Girar para direita", "\u21BB");
    button(SpeedButtonSettings, "SpeedButtonSettings", "Configurações...");
    SpeedButtonSettings->hide();
    button(SpeedButtonSearch, "SpeedButtonSearch", "Pesquisar");
    SpeedButtonSearch->hide();
    button(SpeedButtonSaveBitmap, "SpeedButtonSaveBitmap", "Salvar imagem");
    ComboBoxZoom = new QComboBox(toolbar);
    ComboBoxZoom->setObjectName("ComboBoxZoom");
    ComboBoxZoom->setToolTip("Zoom");
    ComboBoxZoom->setFocusPolicy(Qt::ClickFocus);
    // ApplyZoom decides by position, not by text: 0 to 9 are fixed percentages, 10 to 12 are the
    // sizes that follow the window. Inserting or moving an item means changing ApplyZoom, and for
    // a percentage kZoomPercents as well.
    for (const char* item : {"10%", "25%", "50%", "75%", "100%", "125%", "150%", "200%", "400%", "800%", "Tamanho atual",
                             "Zoom para página", "Ajustar na largura"})
        ComboBoxZoom->addItem(QString::fromUtf8(item));
    // Index 10 makes ApplyZoom choose the "auto" scale, so a newly opened file fits the window in
    // both directions.
    ComboBoxZoom->setCurrentIndex(10);
    ComboBoxZoom->setEnabled(false);
    t->addWidget(ComboBoxZoom);
    EditSearch = new QLineEdit(toolbar);
    EditSearch->setObjectName("EditSearch");
    EditSearch->setToolTip("Texto para pesquisar");
    EditSearch->hide();
    t->addWidget(EditSearch);
    t->addStretch();
    root->addWidget(toolbar);
    FScroll = new QScrollArea(this);
    FScroll->setBackgroundRole(QPalette::Dark);
    FScroll->setAlignment(Qt::AlignCenter);
    // Created without a parent because setWidget below hands it to the scroll area, which then
    // owns it.
    PdfView = new QLabel;
    PdfView->setObjectName("PdfView");
    // A plain QLabel has no clicked signal, so its mouse events are watched through eventFilter to
    // find clicks on links.
    PdfView->installEventFilter(this);
    FScroll->setWidget(PdfView);
    root->addWidget(FScroll, 1);

    // Passing this as the context object ends the connection when the window is destroyed, so the
    // captured pointer cannot be used afterwards.
    auto on = [this](QToolButton* b, std::function<void()> f) { QObject::connect(b, &QToolButton::clicked, this, std::move(f)); };
    on(SpeedButtonOpenPdf, [this] { SpeedButtonOpenPdfClick(true); });
    on(SpeedButtonShowInfo, [this] { SpeedButtonShowInfoClick(); });
    on(SpeedButtonShowText, [this] { SpeedButtonShowTextClick(); });
    // No range check is needed here or in the next handler, as GoToPage ignores a number outside
    // the document.
    on(SpeedButtonPreviousPage, [this] { GoToPage(PageNumber() - 1); });
    on(SpeedButtonNextPage, [this] { GoToPage(PageNumber() + 1); });
    on(SpeedButtonFirstPage, [this] { GoToPage(1); });
    on(SpeedButtonLastPage, [this] { GoToPage(PageCount()); });
    on(SpeedButtonPageNumber, [this] { SpeedButtonPageNumberClick(); });
    on(SpeedButtonSaveAs, [this] { SpeedButtonSaveAsClick(); });
    on(SpeedButtonSaveBitmap, [this] { SpeedButtonSaveBitmapClick(); });
    on(SpeedButtonPrint, [this] { SpeedButtonPrintClick(); });
    // Moving the index is enough: the box's change signal then applies the zoom. From 75% (index
    // 3) it goes to 100% (index 4). ApplyZoom disables this button from index 9 on, so a click
    // does not step from 800% into the sizes that follow the window.
    on(SpeedButtonZoomIn, [this] {
        ComboBoxZoom->setCurrentIndex(ComboBoxZoom->currentIndex() + 1);
    });
    on(SpeedButtonZoomOut, [this] {
        ComboBoxZoom->setCurrentIndex(std::max(ComboBoxZoom->currentIndex() - 1, 0));
    });
    on(SpeedButtonRotateLeft, [this] { RotateLeft(); });
    on(SpeedButtonRotateRight, [this] { RotateRight(); });
    QObject::connect(ComboBoxZoom, QOverload<int>::of(&QComboBox::currentIndexChanged), this, [this] { ComboBoxZoomChange(); });
}

// Defined here and not in the header, where Poppler::Document is only declared: the unique_ptr
// needs the full type to delete it.
TfrmPDFViewer::~TfrmPDFViewer() = default;

// Entry point for the call by name. A value that does not hold a TFormParams counts as an empty
// parameter list instead of failing.
void TfrmPDFViewer::InitializeParams(const TMetaValue& AParams) {
    auto* params = dynamic_cast<TFormParams*>(AParams.Object());
    Initialize(params ? params->Params : TArrayValue());
}

// With no parameters the current FFileName is kept, and an empty name leaves the window without a
// document. Errors from opening the file pass on to the caller.
void TfrmPDFViewer::Initialize(const TArrayValue& AParams) {
    if (!AParams.empty()) FFileName = AParams[0].AsText();
    if (!FFileName.empty()) SpeedButtonOpenPdfClick(false);
}

int TfrmPDFViewer::PageCount() const { return FDocument ? FDocument->numPages() : 0; }

// Drops the document only; FPage, the file name, zoom and rotation stay. Methods that use the
// document therefore test FDocument first.
void TfrmPDFViewer::CloseDocument() { FDocument.reset(); }

// Covers the controls that depend on a document and leaves the open button out, so another file
// can still be chosen. The casts give the braced list a single element type.
void TfrmPDFViewer::SetToolbarEnabled(bool on) {
    for (QWidget* w : {static_cast<QWidget*>(SpeedButtonSaveAs), static_cast<QWidget*>(SpeedButtonSaveBitmap),
                       static_cast<QWidget*>(SpeedButtonPrint), static_cast<QWidget*>(SpeedButtonShowInfo),
                       static_cast<QWidget*>(SpeedButtonShowText), static_cast<QWidget*>(SpeedButtonFirstPage),
                       static_cast<QWidget*>(SpeedButtonPreviousPage), static_cast<QWidget*>(SpeedButtonPageNumber),
                       static_cast<QWidget*>(SpeedButtonNextPage), static_cast<QWidget*>(SpeedButtonLastPage),
                       static_cast<QWidget*>(SpeedButtonZoomIn), static_cast<QWidget*>(SpeedButtonZoomOut),
                       static_cast<QWidget*>(ComboBoxZoom), static_cast<QWidget*>(SpeedButtonRotateLeft),
                       static_cast<QWidget*>(SpeedButtonRotateRight), static_cast<QWidget*>(SpeedButtonSettings),
                       static_cast<QWidget*>(SpeedButtonSearch), static_cast<QWidget*>(EditSearch)})
        w->setEnabled(on);
}

// True asks for a file, false uses the FFileName already set. The old document is closed before
// the dialog appears, so cancelling the dialog loads the previous file again from its first page,
// if there was one.
void TfrmPDFViewer::SpeedButtonOpenPdfClick(bool AFromClick) {
    CloseDocument();
    if (AFromClick) {
        const QString chosen = QFileDialog::getOpenFileName(this, "Select PDF file", QString(),
                                                            "PDF file (*.pdf);;All files( *.*) (*)");
        if (!chosen.isEmpty()) FFileName = chosen.toStdString();
    }
    if (FFileName.empty()) return;
    setWindowTitle(Q(FFileName));
    FPassword.clear();
    // Stays disabled until PdfViewPageChange runs at the end, so a failed load or a cancelled
    // password leaves no page or save action enabled.
    SetToolbarEnabled(false);
    SpeedButtonPageNumber->setText(QString());
    std::unique_ptr<Poppler::Document> doc(Poppler::Document::load(Q(FFileName)));
    if (!doc) {
        // Closes the window before reporting, since there is nothing to show in it; the caller
        // handles the exception.
        close();
        throw std::runtime_error("Não foi possível abrir o arquivo PDF " + FFileName);
    }
    // Asks again after each wrong password, until the document unlocks or the user cancels.
    // Cancelling throws with the window still open and FDocument empty.
    while (doc->isLocked()) {
        bool ok = false;
        const QString answer = QInputDialog::getText(this, "Informe a senha", "Senha: ", QLineEdit::Password, QString(), &ok);
        if (!ok) throw std::runtime_error("Password required oder invalid password");
        FPassword = answer.toStdString();
        // The answer is tried both as owner and as user password, so either one opens the file.
        doc->unlock(answer.toLatin1(), answer.toLatin1());
    }
    doc->setRenderHint(Poppler::Document::Antialiasing);
    doc->setRenderHint(Poppler::Document::TextAntialiasing);
    // Stored only once it is unlocked, so the other methods do not meet a locked document.
    FDocument = std::move(doc);
    // The old index could lie beyond the end of the new file. Zoom and rotation are not reset and
    // carry over to it.
    FPage = 0;
    PdfViewPageChange();
}

// Brings the toolbar in line with the document and page, then redraws. On page 1 of 3 the label
// reads "1 de 3", first and previous are off, next and last are on. The zoom buttons are left to
// ApplyZoom, which knows the zoom index.
void TfrmPDFViewer::PdfViewPageChange() {
    if (FDocument) {
        for (QWidget* w : {static_cast<QWidget*>(SpeedButtonSaveAs), static_cast<QWidget*>(SpeedButtonSaveBitmap),
                           static_cast<QWidget*>(SpeedButtonPrint), static_cast<QWidget*>(SpeedButtonShowInfo),
                           static_cast<QWidget*>(SpeedButtonShowText), static_cast<QWidget*>(ComboBoxZoom),
                           static_cast<QWidget*>(SpeedButtonRotateLeft), static_cast<QWidget*>(SpeedButtonRotateRight),
                           static_cast<QWidget*>(SpeedButtonSettings), static_cast<QWidget*>(EditSearch)})
            w->setEnabled(true);
        SpeedButtonFirstPage->setEnabled(PageNumber() > 1);
        SpeedButtonPreviousPage->setEnabled(PageNumber() > 1);
        SpeedButtonPageNumber->setEnabled(PageCount() > 1);
        SpeedButtonPageNumber->setText(QString::number(PageNumber()) + " de " + QString::number(PageCount()));
        SpeedButtonNextPage->setEnabled(PageNumber() < PageCount());
        SpeedButtonLastPage->setEnabled(PageNumber() < PageCount());
        SpeedButtonSearch->setEnabled(!EditSearch->text().isEmpty());
    } else {
        SetToolbarEnabled(false);
        SpeedButtonPageNumber->setText(QString());
    }
    ApplyZoom();
}

// Turns the zoom box's index into FScaleMode and redraws. FZoom changes only for a fixed
// percentage, so in the other modes ZoomPercent still gives the last percentage chosen and not the
// scale on screen.
void TfrmPDFViewer::ApplyZoom() {
    if (!FDocument) return;
    const int index = ComboBoxZoom->currentIndex();
    if (index >= 0 && index <= 9) {
        FZoom = kZoomPercents[index];
        FScaleMode = "zoom";
    } else if (index == 11) {
        FScaleMode = "fitHeight";
    } else if (index == 12) {
        FScaleMode = "fitWidth";
    } else {
        FScaleMode = "auto";
    }
    // Both buttons step through the fixed percentages only: at 10% just zoom in is enabled, at
    // 800% just zoom out, and from index 10 on neither.
    SpeedButtonZoomIn->setEnabled(index < 9);
    SpeedButtonZoomOut->setEnabled(index >= 1 && index <= 9);
    Render();
}

void TfrmPDFViewer::ComboBoxZoomChange() {
    ApplyZoom();
    // Takes the keyboard focus off the box, so later arrow keys do not change the zoom by
    // accident.
    PdfView->setFocus();
}

// Needs an open document; callers check that first. The four -1 values ask for the whole page, and
// a page that cannot be read gives a null image.
QImage TfrmPDFViewer::RenderPage(double ADpi, bool ARotated) const {
    std::unique_ptr<Poppler::Page> page(FDocument->page(FPage));
    if (!page) return {};
    return page->renderToImage(ADpi, ADpi, -1, -1, -1, -1, ARotated ? PopplerRotation(FRotation) : Poppler::Page::Rotate0);
}

// Works out the scale, renders at that resolution and sizes the label to the result. A page that
// cannot be read leaves the previous picture in place.
void TfrmPDFViewer::Render() {
    if (!FDocument) return;
    std::unique_ptr<Poppler::Page> page(FDocument->page(FPage));
    if (!page) return;
    QSizeF points = page->pageSizeF();
    // A quarter turn swaps width and height, and the fits below must measure the page as it is
    // shown.
    if (FRotation == TRotation::Rotate90Clockwise || FRotation == TRotation::Rotate90CounterClockwise) points.transpose();
    const QSize area = FScroll->viewport()->size();
    double scale = FZoom / 100.0;  // of 72 dpi
    // PDF sizes are in points, 72 to the inch, so a scale of 1 is one pixel per point. For a page
    // of 595 by 842 points in an area of 1190 by 842 pixels, "fitWidth" gives 2 and so 144 dpi,
    // "fitHeight" gives 1, and "auto" takes the smaller, 1, so that the whole page is visible.
    if (FScaleMode == "fitWidth") scale = area.width() / points.width();
    else if (FScaleMode == "fitHeight") scale = area.height() / points.height();
    else if (FScaleMode == "auto") scale = std::min(area.width() / points.width(), area.height() / points.height());
    // A viewport with no width or height would give a scale of 0, which cannot be rendered.
    if (scale <= 0) scale = 1;
    const QImage image = RenderPage(72.0 * scale, true);
    PdfView->setPixmap(QPixmap::fromImage(image));
    // The scroll area does not resize its widget by itself here. PagePoint and SaveBitmap also
    // read this size, so it must equal the image's.
    PdfView->resize(image.size());
}

// The scales that follow the window depend on the viewport, so each resize computes them again.
void TfrmPDFViewer::resizeEvent(QResizeEvent* e) {
    QWidget::resizeEvent(e);
    ApplyZoom();
}

// A number outside the document is ignored without a message. Page 3 is stored as index 2.
void TfrmPDFViewer::GoToPage(int APageNumber) {
    if (!FDocument || APageNumber < 1 || APageNumber > PageCount()) return;
    FPage = APageNumber - 1;
    PdfViewPageChange();
}

void TfrmPDFViewer::SpeedButtonPageNumberClick() {
    bool ok = false;
    const QString answer = QInputDialog::getText(this, QString::fromUtf8("Selecione a página"), QString::fromUtf8("Página número: "),
                                                 QLineEdit::Normal, QString::number(PageNumber()), &ok);
    if (!ok) return;
    bool isNumber = false;
    const int page = answer.trimmed().toInt(&isNumber);
    // Text that is no number falls back to the current page, which merely redraws it; a number out
    // of range is left to GoToPage.
    GoToPage(isNumber ? page : PageNumber());
}

// One quarter turn counterclockwise; four of them return to Normal. ApplyZoom must follow, since a
// quarter turn changes the size the fits are based on.
void TfrmPDFViewer::RotateLeft() {
    switch (FRotation) {
        case TRotation::Normal: FRotation = TRotation::Rotate90CounterClockwise; break;
        case TRotation::Rotate90Clockwise: FRotation = TRotation::Normal; break;
        case TRotation::Rotate180: FRotation = TRotation::Rotate90Clockwise; break;
        case TRotation::Rotate90CounterClockwise: FRotation = TRotation::Rotate180; break;
    }
    ApplyZoom();
}

// The exact inverse of RotateLeft, so one undoes the other.
void TfrmPDFViewer::RotateRight() {
    switch (FRotation) {
        case TRotation::Normal: FRotation = TRotation::Rotate90Clockwise; break;
        case TRotation::Rotate90Clockwise: FRotation = TRotation::Rotate180; break;
        case TRotation::Rotate180: FRotation = TRotation::Rotate90CounterClockwise; break;
        case TRotation::Rotate90CounterClockwise: FRotation = TRotation::Normal; break;
    }
    ApplyZoom();
}

// Prints the page unrotated, whatever the view shows. Without a document it does nothing, but a
// printer that cannot start throws.
void TfrmPDFViewer::PrintCurrentPage(QPrinter& APrinter) {
    if (!FDocument) return;
    QPainter painter;
    if (!painter.begin(&APrinter)) throw std::runtime_error("Não foi possível iniciar a impressão.");
    const QRect target = APrinter.pageRect(QPrinter::DevicePixel).toRect();
    // Rendered at the printer's own resolution to keep the text sharp, then scaled to fill the
    // printable area. The target starts at 0, 0 because the painter's origin is already that
    // area's corner.
    const QImage image = RenderPage(APrinter.resolution(), false);
    painter.drawImage(QRect(0, 0, target.width(), target.height()), image);
    painter.end();
}

void TfrmPDFViewer::SpeedButtonPrintClick() {
    QPrinter printer;
    QPrintDialog dialog(&printer, this);
    if (dialog.exec() == QDialog::Accepted) PrintCurrentPage(printer);
}

// Throws when no document is open, unlike the button's handler, which returns quietly; code
// calling it directly must expect the exception.
void TfrmPDFViewer::SaveCopy(const std::string& AFileName) {
    if (!FDocument) throw std::runtime_error("Nenhum documento PDF aberto para salvar.");
    // A copy of the file as it is, its protection kept.
    std::unique_ptr<Poppler::PDFConverter> converter(FDocument->pdfConverter());
    converter->setOutputFileName(Q(AFileName));
    if (!converter->convert()) throw std::runtime_error("Não foi possível salvar " + AFileName);
}

void TfrmPDFViewer::SpeedButtonSaveAsClick() {
    if (!FDocument) return;
    const QString file = QFileDialog::getSaveFileName(this, "Save As", "documento.pdf", "PDF file (*.pdf);;All files( *.*) (*)");
    if (!file.isEmpty()) SaveCopy(file.toStdString());
}

void TfrmPDFViewer::SaveBitmap(const std::string& AFileName) {
    if (!FDocument) throw std::runtime_error("Nenhum documento PDF aberto para salvar.");
    // The current page, unrotated, at the width the view shows it.
    std::unique_ptr<Poppler::Page> page(FDocument->page(FPage));
    if (!page) throw std::runtime_error("A página " + std::to_string(PageNumber()) + " não pôde ser lida.");
    // Chooses the resolution that makes the image as wide as the label: a page 595 points wide in
    // a label of 1190 pixels gives 144 dpi. The lower bound of 1 prevents a division by zero.
    const QImage image = RenderPage(72.0 * PdfView->width() / std::max(1.0, page->pageSizeF().width()), false);
    // The format is fixed to BMP, whatever extension the file name has.
    if (image.isNull() || !image.save(Q(AFileName), "BMP")) throw std::runtime_error("Não foi possível salvar " + AFileName);
}

void TfrmPDFViewer::SpeedButtonSaveBitmapClick() {
    if (!FDocument) return;
    const QString file = QFileDialog::getSaveFileName(this, "Salvar imagem", QString(), "Bitmaps (*.bmp)");
    if (!file.isEmpty()) SaveBitmap(file.toStdString());
}

// One line per property; a property the document lacks keeps its label with nothing after it. The
// last line reads up to five pages and can throw if one of them cannot be read.
std::string TfrmPDFViewer::InfoText() const {
    if (!FDocument) return {};
    auto info = [this](const char* key) { return FDocument->info(key).toStdString(); };
    std::string text;
    for (auto [label, key] : {std::pair{"Autor: ", "Author"}, std::pair{"Criador: ", "Creator"}, std::pair{"Tags: ", "Keywords"},
                              std::pair{"Produtor: ", "Producer"}, std::pair{"Assunto: ", "Subject"}, std::pair{"Titulo: ", "Title"},
                              std::pair{"Data de criação: ", "CreationDate"}, std::pair{"Data de modificação: ", "ModDate"}})
        text += std::string(label) + info(key) + "\r\n";
    text += std::string("Documento pesquisável: ") + (Searchable(*FDocument) ? "Sim" : "Não") + "\r\n";
    return text;
}

void TfrmPDFViewer::SpeedButtonShowInfoClick() { TRadOzarMessage::ShowMessage(InfoText(), "", TMsgDlgType::mtInformation); }

// Shows the text of the current page only; rotation and zoom play no part.
void TfrmPDFViewer::SpeedButtonShowTextClick() {
    if (!FDocument) return;
    std::unique_ptr<Poppler::Page> page(FDocument->page(FPage));
    TRadOzarMessage::ShowMessage(page ? page->text(QRectF()).toStdString() : std::string(), "", TMsgDlgType::mtInformation);
}

// Only observes: the event is passed on afterwards in every case. The position is relative to the
// label, which moves inside the scroll area, so no scroll offset has to be added.
bool TfrmPDFViewer::eventFilter(QObject* AWatched, QEvent* AEvent) {
    if (AWatched == PdfView && AEvent->type() == QEvent::MouseButtonRelease) {
        auto* mouse = static_cast<QMouseEvent*>(AEvent);
        if (mouse->button() == Qt::LeftButton) PdfViewLinkClick(mouse->pos());
    }
    return QWidget::eventFilter(AWatched, AEvent);
}

// Divides by the label's size, which removes the zoom, then undoes the rotation. A point outside
// the label, or no document, gives nullopt. With the page turned clockwise its top left corner is
// shown at the top right, so 1, 0 must become 0, 0, as y, 1 - x does.
std::optional<QPointF> TfrmPDFViewer::PagePoint(const QPoint& AViewPoint) const {
    if (!FDocument || PdfView->width() <= 0 || PdfView->height() <= 0) return std::nullopt;
    const double x = double(AViewPoint.x()) / PdfView->width(), y = double(AViewPoint.y()) / PdfView->height();
    if (x < 0 || x > 1 || y < 0 || y > 1) return std::nullopt;
    // The view shows the page turned by the rotation: turn the point back.
    switch (FRotation) {
        case TRotation::Normal: return QPointF(x, y);
        case TRotation::Rotate90Clockwise: return QPointF(y, 1 - x);
        case TRotation::Rotate180: return QPointF(1 - x, 1 - y);
        case TRotation::Rotate90CounterClockwise: return QPointF(1 - y, x);
    }
    return std::nullopt;
}

// The first link whose area holds the point decides the result; links overlapping it further on
// are not tried.
bool TfrmPDFViewer::PdfViewLinkClick(const QPoint& AViewPoint) {
    const std::optional<QPointF> point = PagePoint(AViewPoint);
    if (!point) return false;
    std::unique_ptr<Poppler::Page> page(FDocument->page(FPage));
    if (!page) return false;
    QList<Poppler::Link*> links = page->links();
    // Poppler hands over the link objects with the list, so they are owned here and freed on each
    // way out.
    std::vector<std::unique_ptr<Poppler::Link>> owned(links.begin(), links.end());
    for (const auto& link : owned) {
        // Link areas are normalised to the page, top left at 0, 0 (a height may come negative).
        if (!link->linkArea().normalized().contains(*point)) continue;
        switch (link->linkType()) {
            case Poppler::Link::Browse:
                PdfViewWebLinkClick(static_cast<Poppler::LinkBrowse*>(link.get())->url().toStdString());
                return true;
            case Poppler::Link::Goto: {
                const auto* go = static_cast<Poppler::LinkGoto*>(link.get());
                // A link into another file is not followed and counts as no link.
                if (go->isExternal()) return false;
                // Poppler's destination counts pages from 1, as GoToPage does. The result is true
                // even when GoToPage ignores the number.
                GoToPage(go->destination().pageNumber());
                return true;
            }
            default: return false;
        }
    }
    return false;
}

// Displays the address without opening it.
void TfrmPDFViewer::PdfViewWebLinkClick(const std::string& ALink) {
    TRadOzarMessage::ShowMessage(ALink, "", TMsgDlgType::mtInformation);
}

// Releases the document and the picture at once, as the window object may outlive its closing.
// Calls made later find FDocument empty.
void TfrmPDFViewer::closeEvent(QCloseEvent* e) {
    CloseDocument();
    PdfView->clear();
    QWidget::closeEvent(e);
}

// ---- the modules library's PDF services ----

bool TModulesLibrary::IsPDFSearchable(const std::string& AFileName) {
    std::unique_ptr<Poppler::Document> doc(Poppler::Document::load(Q(AFileName)));
    if (!doc || doc->isLocked()) throw std::runtime_error("Não foi possível abrir o arquivo PDF " + AFileName);
    return Searchable(*doc);
}

// Failures derived from std::exception end in a message box and do not reach the caller. The two
// modes that use the internal viewer differ when it fails: tvAutomatic reports the error,
// tvInternal tries the external program.
void TModulesLibrary::PDFViewer(const std::string& AFileName, TViewer AViewer, QWidget*) {
    auto openExternal = [&AFileName] {
        // Only a PDF file that exists goes to the desktop's opener, as one argument, without a shell.
        std::string ext = std::filesystem::path(AFileName).extension().string();
        // tolower is undefined for negative values, so bytes of accented letters must become
        // unsigned first. The lowering lets ".PDF" pass the test.
        for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        if (ext != ".pdf") throw std::runtime_error("Arquivo (" + AFileName + ") não é um PDF.");
        if (!platform::desktop::OpenWithDesktop(AFileName, DesktopOpener))
            throw std::runtime_error("Não foi possível abrir o arquivo (" + AFileName + ") com " + DesktopOpener + ".");
    };
    auto openInternal = [&AFileName] {
        // The file name travels as the first element of the array, where Initialize looks for it.
        TRadOzar::MakeForm<TfrmPDFViewer>(TStyleFormShow::sfsNormal, nullptr, TArrayValue{TVariant(AFileName)});
    };
    try {
        // Handles events already waiting, such as repaints, before loading keeps the thread busy.
        QApplication::processEvents();
        std::error_code ec;
        // With the error code a path that cannot be examined gives false instead of throwing, and
        // so ends in the same message as a missing file. A folder is refused too.
        if (!std::filesystem::is_regular_file(AFileName, ec))
            throw std::runtime_error("Arquivo (" + AFileName + ") não localizado.");
        switch (AViewer) {
            case TViewer::tvAutomatic:
                if (!InternalViewerAvailable) {
                    openExternal();
                    break;
                }
                try {
                    openInternal();
                } catch (const std::exception& e) {
                    TRadOzarMessage::ShowMessage(e.what(), "", TMsgDlgType::mtInformation);
                }
                break;
            case TViewer::tvInternal:
                if (!InternalViewerAvailable) throw std::runtime_error("Visualizador de PDF interno não disponível.");
                try {
                    openInternal();
                } catch (const std::exception&) {
                    // An exception thrown here leaves the inner catch and is reported by the outer
                    // one.
                    openExternal();
                }
                break;
            case TViewer::tvExternal: openExternal(); break;
        }
    } catch (const std::exception& e) {
        TRadOzarMessage::ShowMessage(e.what(), "", TMsgDlgType::mtInformation);
    }
}
