// The card player: a small program that the card export writes in front of the card data. Run
// as a card it shows the card's title, text, a thumbnail index and each image with its
// captions. "--check [file]" reads a whole card (this program's own file by default), decodes
// every image and exits with the verdict: 0 for a sound card, 1 for a damaged one.

#include "output/player/CardReader.h"

#include <QApplication>
#include <QFile>
#include <QGridLayout>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include <cstdio>
#include <cstring>

// The writer replaces this record by {the same eight characters, the player's size, 0}. The
// build checks that its text occurs exactly once in the program file, so that the writer finds
// this record and no other.
extern "C" {
// Volatile makes the program read the bytes at run time; otherwise the compiler could use the
// zeros written here and miss the patched size. The used attribute keeps the record in the object
// file.
__attribute__((used, aligned(16))) volatile unsigned char kes_card_marker[16] = {
    'M', 'A', 'V', '_', 'D', 'A', 'T', 'A', 0, 0, 0, 0, 0, 0, 0, 0};
}

namespace {

// Puts the size together from bytes 8 to 11, lowest first, whatever the machine's byte order. The
// bytes 00 20 01 00 give 0x2000 + 0x10000 = 73728.
qint64 MarkerPlayerSize()
{
    std::uint32_t size = 0;
    for (int i = 0; i < 4; ++i)
        size |= std::uint32_t(kes_card_marker[8 + i]) << (8 * i);
    return size;
}

// Red is in the lowest byte: 0x00FF8000 gives red 0, green 128 and blue 255. The top byte is
// ignored.
QColor FromColorRef(std::uint32_t c)
{
    return QColor(int(c & 0xFF), int((c >> 8) & 0xFF), int((c >> 16) & 0xFF));
}

// Relies on ReadCard having checked offset and length against the same file. Data that cannot be
// decoded gives a null image, which Check reports as damage.
QImage DecodeImage(QByteArrayView file, const CardImage& img, bool grey)
{
    QImage image;
    image.loadFromData(file.sliced(img.offset, img.length), "JPEG");
    if (grey && !image.isNull())
        image = image.convertToFormat(QImage::Format_Grayscale8);
    return image;
}

// Maps the card file and reads it; a message in *error when it cannot be read.
class Card
{
public:
    bool Open(const QString& path, bool ownFile, QString* error)
    {
        file_.setFileName(path);
        if (!file_.open(QIODevice::ReadOnly)) {
            *error = QStringLiteral("Cannot open %1: %2").arg(path, file_.errorString());
            return false;
        }
        // An empty file is not mapped and ends in the same message as a failed mapping.
        const uchar* p = file_.size() > 0 ? file_.map(0, file_.size()) : nullptr;
        if (!p) {
            *error = QStringLiteral("Cannot read %1.").arg(path);
            return false;
        }
        bytes_ = QByteArrayView(reinterpret_cast<const char*>(p), file_.size());
        if (!ReadCard(bytes_, &data_, error))
            return false;
        // Run as a card, the patched record in this program must agree with the trailing size.
        if (ownFile && MarkerPlayerSize() != data_.playerSize) {
            *error = QStringLiteral("This program carries no card.");
            return false;
        }
        return true;
    }
    QByteArrayView bytes() const { return bytes_; }
    const CardData& data() const { return data_; }

private:
    // Owns the mapping that bytes_ points into, so the Card must outlive everything that uses
    // bytes().
    QFile file_;
    QByteArrayView bytes_;
    CardData data_;
};

// An empty error text is the verdict "sound": each failing path of Open sets a message, and the
// loop adds one for the first image that does not decode. Images are decoded one at a time and
// dropped, so a large card does not fill memory.
int Check(const QString& path, bool ownFile)
{
    Card card;
    QString error;
    if (card.Open(path, ownFile, &error)) {
        for (qsizetype i = 0; i < card.data().images.size(); ++i)
            if (DecodeImage(card.bytes(), card.data().images[i], false).isNull()) {
                error = QStringLiteral("Image %1 is not a readable JPEG.").arg(i + 1);
                break;
            }
    }
    if (!error.isEmpty()) {
        std::fprintf(stderr, "damaged card: %s\n", qPrintable(error));
        return 1;
    }
    std::printf("card ok: %lld images\n", static_cast<long long>(card.data().images.size()));
    return 0;
}

// The card's window, a stack of two pages: index 0 holds the texts and the thumbnail grid, index 1
// one image with its captions. ShowPage fills the grid, a thumbnail's click leads to ShowImage,
// and Escape or a mouse press leads back. The Card is held by reference and must outlive the
// window.
class Player : public QStackedWidget
{
public:
    explicit Player(const Card& card) : card_(card)
    {
        const CardData& d = card.data();
        setWindowTitle(d.title);
        QPalette pal = palette();
        pal.setColor(QPalette::Window, FromColorRef(d.backColour));
        pal.setColor(QPalette::WindowText, FromColorRef(d.textColour));
        pal.setColor(QPalette::ButtonText, FromColorRef(d.textColour));
        setPalette(pal);
        setAutoFillBackground(true);
        if (!d.font.faceName.isEmpty()) {
            QFont f(QString::fromUtf8(d.font.faceName));
            // The sign of the height is dropped, so -16 and 16 both give 16 pixels; 0 keeps the
            // default size.
            if (d.font.height != 0)
                f.setPixelSize(qAbs(d.font.height));
            // A weight of 0 or less keeps the default; others are limited to the 1 to 1000 that
            // QFont accepts.
            if (d.font.weight > 0)
                f.setWeight(QFont::Weight(qBound(1, int(d.font.weight), 1000)));
            f.setItalic(d.font.italic);
            f.setUnderline(d.font.underline);
            f.setStrikeOut(d.font.strikeOut);
            setFont(f);
        }
        // Either every image is decoded now or decoded_ stays empty, which Image relies on. It has
        // to happen before ShowPage(0), which already asks for images.
        if (d.flags & CardFlagDecompressAll)
            for (const CardImage& img : d.images)
                decoded_.append(DecodeImage(card.bytes(), img, d.flags & CardFlagGreyScale));

        auto* index = new QWidget;
        auto* layout = new QVBoxLayout(index);
        auto* title = new QLabel(d.title);
        QFont big = font();
        big.setPointSizeF(big.pointSizeF() * 1.6);
        title->setFont(big);
        title->setAlignment(Qt::AlignCenter);
        auto* text = new QLabel(d.text);
        text->setWordWrap(true);
        grid_ = new QGridLayout;
        auto* more = new QPushButton(QStringLiteral("More"));
        connect(more, &QPushButton::clicked, this, [this] { ShowPage(page_ + 1); });
        layout->addWidget(title);
        layout->addWidget(text);
        layout->addLayout(grid_, 1);
        layout->addWidget(more, 0, Qt::AlignRight);
        more->setVisible(PageCount() > 1);
        // The order of the two addWidget calls fixes the indexes 0 and 1 that the event handlers
        // and ShowImage use.
        addWidget(index);

        auto* view = new QWidget;
        auto* viewLayout = new QVBoxLayout(view);
        image_ = new QLabel;
        image_->setAlignment(Qt::AlignCenter);
        caption1_ = new QLabel;
        caption2_ = new QLabel;
        for (QLabel* l : {caption1_, caption2_})
            l->setAlignment(Qt::AlignCenter);
        viewLayout->addWidget(image_, 1);
        viewLayout->addWidget(caption1_);
        viewLayout->addWidget(caption2_);
        addWidget(view);

        resize(int(d.fullImageWidth) + 40, int(d.fullImageHeight) + 100);
        // Comes last because it needs the grid layout and the decoded images.
        ShowPage(0);
    }

protected:
    void keyPressEvent(QKeyEvent* e) override
    {
        // On the image page the arrow keys and Space move through the images and Escape returns to
        // the index; on the index Escape closes the window. Other keys go on to the base class.
        if (currentIndex() == 1) {
            if (e->key() == Qt::Key_Right || e->key() == Qt::Key_Space)
                return ShowImage(shown_ + 1);
            if (e->key() == Qt::Key_Left)
                return ShowImage(shown_ - 1);
            if (e->key() == Qt::Key_Escape)
                return setCurrentIndex(0);
        } else if (e->key() == Qt::Key_Escape) {
            close();
            return;
        }
        QStackedWidget::keyPressEvent(e);
    }
    void mousePressEvent(QMouseEvent*) override
    {
        if (currentIndex() == 1)
            setCurrentIndex(0);
    }

private:
    qsizetype PerPage() const { return qsizetype(card_.data().gridWidth) * card_.data().gridHeight; }
    // Rounds up: 13 images on a 4 by 3 grid give (13 + 11) / 12 = 2 pages. A card without images
    // still has one page, so ShowPage does not divide by zero.
    qsizetype PageCount() const { return qMax<qsizetype>(1, (card_.data().images.size() + PerPage() - 1) / PerPage()); }

    QImage Image(qsizetype i) const
    {
        if (i < decoded_.size())
            return decoded_[i];
        return DecodeImage(card_.bytes(), card_.data().images[i], card_.data().flags & CardFlagGreyScale);
    }

    void ShowPage(qsizetype page)
    {
        // Wraps round, so "More" on the last page leads back to the first.
        page_ = page % PageCount();
        // takeAt only detaches an item from the layout; the button and the layout item have to be
        // deleted separately.
        while (QLayoutItem* item = grid_->takeAt(0)) {
            delete item->widget();
            delete item;
        }
        const CardData& d = card_.data();
        // Each thumbnail gets its share of the image box less 12 pixels, but at least 32 by 24. A
        // width of 640 over 4 columns gives 160 - 12 = 148.
        const QSize thumb(qMax(32, int(d.fullImageWidth / d.gridWidth) - 12),
                          qMax(24, int(d.fullImageHeight / d.gridHeight) - 12));
        const qsizetype first = page_ * PerPage();
        for (qsizetype i = first; i < qMin(first + PerPage(), d.images.size()); ++i) {
            auto* b = new QToolButton;
            b->setAutoRaise(!(d.flags & CardFlag3DPads));
            b->setIconSize(thumb);
            b->setIcon(QPixmap::fromImage(Image(i).scaled(thumb, Qt::KeepAspectRatio, Qt::SmoothTransformation)));
            b->setToolTip(d.images[i].firstCaption);
            connect(b, &QToolButton::clicked, this, [this, i] { ShowImage(i); });
            // Position on this page, filled row by row: with 4 columns, k = 5 goes to row 1,
            // column 1.
            const qsizetype k = i - first;
            grid_->addWidget(b, int(k / d.gridWidth), int(k % d.gridWidth));
        }
    }

    void ShowImage(qsizetype i)
    {
        const CardData& d = card_.data();
        if (d.images.isEmpty())
            return;
        // Adding the count first makes stepping left from image 0 work: with 5 images, -1 becomes
        // 4 and 5 becomes 0. The test above keeps an empty card from dividing by zero.
        shown_ = (i + d.images.size()) % d.images.size();
        image_->setPixmap(QPixmap::fromImage(Image(shown_)));
        caption1_->setText(d.images[shown_].firstCaption);
        caption2_->setText(d.images[shown_].secondCaption);
        // Visibility follows the card's flags and not the single caption, so an image without a
        // caption keeps the row and the layout does not jump.
        caption1_->setVisible(d.flags & CardFlagFirstCaptions);
        caption2_->setVisible(d.flags & CardFlagSecondCaptions);
        setCurrentIndex(1);
    }

    const Card& card_;
    QList<QImage> decoded_;
    QGridLayout* grid_ = nullptr;
    QLabel* image_ = nullptr;
    QLabel* caption1_ = nullptr;
    QLabel* caption2_ = nullptr;
    qsizetype page_ = 0;
    qsizetype shown_ = 0;
};

} // namespace

int main(int argc, char** argv)
{
    // Looked at before any application object exists, because the check uses a QCoreApplication,
    // which needs no display.
    if (argc >= 2 && std::strcmp(argv[1], "--check") == 0) {
        QCoreApplication app(argc, argv);
        const QStringList args = app.arguments();
        // A named file is checked without comparing this program's marker, which belongs to its
        // own card only.
        if (args.size() > 2)
            return Check(args[2], false);
        return Check(QCoreApplication::applicationFilePath(), true);
    }
    QApplication app(argc, argv);
    Card card;
    QString error;
    if (!card.Open(QCoreApplication::applicationFilePath(), true, &error)) {
        QMessageBox::critical(nullptr, QStringLiteral("Card"), QStringLiteral("This card cannot be shown.\n%1").arg(error));
        return 1;
    }
    // Declared after the card, so it is destroyed first and its reference stays valid.
    Player player(card);
    player.show();
    return app.exec();
}
