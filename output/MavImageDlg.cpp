/*
 * Runs the dialog that edits the card's image settings and shows their effect on a sample picture.
 * Run copies the engine's settings into members, and copies them back after OK. In between, bars
 * and edits feed the same setters, which clamp a value, store it and redraw the numbers through
 * ShowValues; MakePreviews then renders what has become stale. m_bShowing is raised while code
 * moves the bars, so that their signals are not taken for user input. The size limits come from
 * the resolution and must be known before a width or height is clamped.
 */
#include "MavImageDlg.h"

#include "MavEngine.h"

#include "media/DIB.h"
#include "platform/framework/DataExchange.h"

#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QPainter>
#include <QSlider>

namespace fw = platform::framework;

namespace {
constexpr int IDC_APPLY = 1261, IDC_3D_PADS = 1262, IDC_DECOMPRESS_ALL = 1263, IDC_GREY = 1264;
constexpr int IDC_GRID = 1265, IDC_DEFAULTS = 1266;
constexpr int IDC_WIDTH_BAR = 1248, IDC_MIN_WIDTH = 1249, IDC_WIDTH = 1250, IDC_MAX_WIDTH = 1251;
constexpr int IDC_HEIGHT_BAR = 1252, IDC_MAX_HEIGHT = 1253, IDC_HEIGHT = 1254, IDC_MIN_HEIGHT = 1255;
constexpr int IDC_SHARPNESS_BAR = 1257, IDC_SHARPNESS = 1258, IDC_QUALITY_BAR = 1259, IDC_QUALITY = 1260;

// The position in this list is the grid choice, so its order must match GridChoice and
// GridOfChoice: index 3 is 3x3 and index 6 is 4x4.
const char* const kGridChoices[] = {"4  (2x2)", "6  (2x3)", "8  (2x4)", "9  (3x3)", "12 (3x4)", "15 (3x5)", "16 (4x4)"};

// The sample through the card's image steps: sharpened by sharpness - 128 and re-encoded as
// JPEG at the quality, as asked. A step that fails leaves the image as it was.
QImage Process(const QImage& source, QSize size, int sharpness, int quality)
{
    // Zero or an invalid size means "skip this step", which lets each preview show one effect
    // alone. Real settings start at 1, so they are not mistaken for a skip.
    DIB dib;
    if (source.isNull() || !dib.CreateFromBitmap(source))
        return source;
    if (size.isValid() && size != source.size())
        dib.Resize(qMax(1, size.width()), qMax(1, size.height()), false);
    // 128 is neutral: a setting of 200 sharpens by 72, and one below 128 passes a negative amount.
    if (sharpness > 0)
        dib.Sharpen(sharpness - 128);
    if (quality > 0)
        dib.RecompressJpeg(quality);
    const QImage out = dib.CreateScaledBitmap(dib.GetWidth(), dib.GetHeight());
    return out.isNull() ? source : out;
}
}  // namespace

// A picture control: its image centred one pixel inside its border, clipped, the rest in the
// button face colour.
class CMavImageDlg::PreviewBox : public QWidget {
public:
    explicit PreviewBox(QWidget* parent) : QWidget(parent) {}
    QImage m_image;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.fillRect(rect(), palette().button());
        p.setPen(palette().dark().color());
        // A one-pixel outline is drawn on the far side of the rectangle's right and bottom edges,
        // so it is shrunk by one to stay inside the widget.
        p.drawRect(rect().adjusted(0, 0, -1, -1));
        const QRect inside = rect().adjusted(1, 1, -1, -1);
        p.setClipRect(inside);
        // An image larger than the inside is centred too, and the clip cuts its edges equally
        // rather than letting it cover the border.
        QRect at(QPoint(), m_image.size());
        at.moveCenter(inside.center());
        p.drawImage(at, m_image);
    }
};

CMavImageDlg::CMavImageDlg(QWidget* parent) : Dialog(IDD, parent)
{
    // The placeholders are swapped before anything looks the previews up, since PreviewControl
    // accepts a PreviewBox and nothing else. The new box takes over the minimum size because
    // OnInitDialog fits the sample to it.
    for (int id : {IDC_SIZE_PREVIEW, IDC_QUALITY_PREVIEW, IDC_SHARPNESS_PREVIEW}) {
        QWidget* placeholder = GetDlgItem(id);
        if (!placeholder)
            continue;
        auto* box = new PreviewBox(nullptr);
        box->setMinimumSize(placeholder->minimumSize());
        Controls().ReplaceControl(id, box);
    }
    OnCommand(IDC_DEFAULTS, [this] { OnDefaults(); });
    OnCommand(IDC_APPLY, [this] {
        m_bApply = IsDlgButtonChecked(IDC_APPLY);
        MakePreviews();
    });
    ConnectControls();
}

CMavImageDlg::~CMavImageDlg() = default;

// Inverse of GridOfChoice for the listed grids. A height not listed for width 2 or 3 falls back to
// the square grid of that width, width 4 gives 4x4 whatever the height, and any other width gives
// 3x3.
int CMavImageDlg::GridChoice(int width, int height)
{
    switch (width) {
    case 2: return height == 3 ? 1 : height == 4 ? 2 : 0;
    case 3: return height == 4 ? 4 : height == 5 ? 5 : 3;
    case 4: return 6;
    default: return 3;
    }
}

QSize CMavImageDlg::GridOfChoice(int choice)
{
    static const QSize grids[] = {{2, 2}, {2, 3}, {2, 4}, {3, 3}, {3, 4}, {3, 5}};
    return choice >= 0 && choice < 6 ? grids[choice] : QSize(4, 4);
}

// Resolution 1 and any unknown value share the default of 800x600.
QSize CMavImageDlg::MaxImageSize(int resolution)
{
    switch (resolution) {
    case 0: return {640, 480};
    case 2: return {1024, 768};
    case 3: return {1280, 1024};
    default: return {800, 600};
    }
}

// Modal edit of the engine's settings. Any result but OK leaves the engine untouched; the
// resolution is read for the limits and not written back.
int CMavImageDlg::Run(CMavEngine& engine)
{
    m_b3DPads = engine.m_b3DPads;
    m_bDecompressAll = engine.m_bDecompressAll;
    m_bApply = engine.m_bApply;
    m_bGreyScale = engine.m_bGreyScale;
    m_nGridChoice = GridChoice(engine.m_nGridWidth, engine.m_nGridHeight);
    m_nResolution = engine.m_nResolution;
    m_nWidth = engine.m_nFullWidth;
    m_nHeight = engine.m_nFullHeight;
    m_nQuality = engine.m_nQuality;
    m_nSharpness = engine.m_nSharpness;
    const int result = DoModal();
    if (result == fw::IDOK) {
        engine.m_b3DPads = m_b3DPads;
        engine.m_bDecompressAll = m_bDecompressAll;
        engine.m_bApply = m_bApply;
        engine.m_bGreyScale = m_bGreyScale;
        const QSize grid = GridOfChoice(m_nGridChoice);
        engine.m_nGridWidth = grid.width();
        engine.m_nGridHeight = grid.height();
        engine.m_nFullWidth = m_nWidth;
        engine.m_nFullHeight = m_nHeight;
        engine.m_nQuality = m_nQuality;
        engine.m_nSharpness = m_nSharpness;
    }
    return result;
}

QSlider* CMavImageDlg::Slider(int id) const
{
    return Controls().ControlAs<QSlider>(id);
}

// PreviewBox has no Q_OBJECT macro, hence dynamic_cast rather than qobject_cast. Gives null when
// the control is absent or was not replaced, and callers test for that.
CMavImageDlg::PreviewBox* CMavImageDlg::PreviewControl(int id) const
{
    return dynamic_cast<PreviewBox*>(GetDlgItem(id));
}

QImage CMavImageDlg::Preview(int controlId) const
{
    PreviewBox* box = PreviewControl(controlId);
    return box ? box->m_image : QImage();
}

void CMavImageDlg::ConnectControls()
{
    // The bars: a value the user set applies at once; the previews follow when the bar is let go.
    auto bar = [this](int id, auto apply) {
        QSlider* slider = Slider(id);
        if (!slider)
            return;
        // Fires for setValue and setRange as well as for the user, hence the m_bShowing test.
        // During a drag the numbers follow at once, while the costlier previews wait for
        // sliderReleased; keys and wheel do not hold the slider down, so they refresh immediately.
        connect(slider, &QSlider::valueChanged, this, [this, slider, apply](int value) {
            if (m_bShowing)
                return;
            apply(value);
            if (!slider->isSliderDown())
                MakePreviews();
        });
        connect(slider, &QSlider::sliderReleased, this, [this] { MakePreviews(); });
    };
    bar(IDC_WIDTH_BAR, [this](int v) { SetWidthKeepingAspect(v); });
    bar(IDC_HEIGHT_BAR, [this](int v) { SetHeightKeepingAspect(v); });
    bar(IDC_QUALITY_BAR, [this](int v) { SetQuality(v); });
    bar(IDC_SHARPNESS_BAR, [this](int v) { SetSharpness(v); });

    // The edits: leaving one applies its value.
    auto edit = [this](int id, auto apply) {
        auto* line = Controls().ControlAs<QLineEdit>(id);
        if (!line)
            return;
        // A number out of range is clamped by the setter, whose ShowValues also rewrites the text.
        // The preview call costs little when nothing changed.
        connect(line, &QLineEdit::editingFinished, this, [this, line, apply] {
            if (m_bShowing)
                return;
            bool ok = false;
            const int value = line->text().toInt(&ok);
            if (ok)
                apply(value);
            else
                ShowValues();  // not a number: the value stays
            MakePreviews();
        });
    };
    edit(IDC_WIDTH, [this](int v) { SetWidthKeepingAspect(v); });
    edit(IDC_HEIGHT, [this](int v) { SetHeightKeepingAspect(v); });
    edit(IDC_QUALITY, [this](int v) { SetQuality(v); });
    edit(IDC_SHARPNESS, [this](int v) { SetSharpness(v); });
}

bool CMavImageDlg::OnInitDialog()
{
    if (auto* grid = Controls().ControlAs<QComboBox>(IDC_GRID)) {
        grid->clear();
        for (const char* choice : kGridChoices)
            grid->addItem(QString::fromLatin1(choice));
    }
    m_maxSize = MaxImageSize(m_nResolution);
    // Half the maximum on both sides, so both limits have the same aspect: 800x600 gives 400x300.
    m_minSize = m_maxSize / 2;
    SetDlgItemText(IDC_MIN_WIDTH, QString::number(m_minSize.width()));
    SetDlgItemText(IDC_MAX_WIDTH, QString::number(m_maxSize.width()));
    SetDlgItemText(IDC_MAX_HEIGHT, QString::number(m_maxSize.height()));
    SetDlgItemText(IDC_MIN_HEIGHT, QString::number(m_minSize.height()));
    const struct { int id, min, max; } bars[] = {
        {IDC_WIDTH_BAR, m_minSize.width(), m_maxSize.width()},
        {IDC_HEIGHT_BAR, m_minSize.height(), m_maxSize.height()},
        {IDC_SHARPNESS_BAR, 1, 255},
        {IDC_QUALITY_BAR, 1, 100},
    };
    // setRange moves a bar whose value lies outside the new range and emits valueChanged.
    // Unguarded, a bar at 0 given 400..800 would jump to 400 and overwrite the stored width.
    m_bShowing = true;
    for (const auto& b : bars) {
        if (QSlider* s = Slider(b.id)) {
            s->setRange(b.min, b.max);
            const bool box = b.id == IDC_WIDTH_BAR || b.id == IDC_HEIGHT_BAR;
            // For a width of 400..800 this gives steps of 10 and pages of 40.
            s->setSingleStep(box ? qMax(1, (b.max - b.min) / 40) : 1);
            s->setPageStep(box ? qMax(1, (b.max - b.min) / 10) : 10);
        }
    }
    m_bShowing = false;
    // Comes after the combo box is filled, because selecting the stored grid index needs its items
    // to exist.
    UpdateData(false);

    // The sample, once, fitted to the size preview's control.
    QFile file(QStringLiteral(":/kes/program/data/MAV_IMAGE.jpg"));
    QImage sample;
    if (file.open(QIODevice::ReadOnly))
        sample.loadFromData(file.readAll(), "JPEG");
    QWidget* control = GetDlgItem(IDC_SIZE_PREVIEW);
    // Two pixels less each way leave room for the border that PreviewBox draws.
    const QSize room = control ? control->minimumSize() - QSize(2, 2) : QSize(160, 120);
    m_sample = sample.isNull() ? sample
                               : sample.scaled(room.expandedTo(QSize(1, 1)), Qt::KeepAspectRatio, Qt::SmoothTransformation)
                                     .convertToFormat(QImage::Format_RGB32);
    // The stored width and height are clamped separately here, without forcing the aspect. The
    // setters also put the numbers into the edits and bars, which UpdateData(false) does not do.
    SetSize(m_nWidth, m_nHeight);
    SetSharpness(m_nSharpness);
    SetQuality(m_nQuality);
    MakePreviews();
    return true;
}

void CMavImageDlg::DoDataExchange(fw::DataExchange& dx)
{
    fw::DDX_Check(dx, IDC_3D_PADS, m_b3DPads);
    fw::DDX_Check(dx, IDC_DECOMPRESS_ALL, m_bDecompressAll);
    fw::DDX_Check(dx, IDC_APPLY, m_bApply);
    fw::DDX_Check(dx, IDC_GREY, m_bGreyScale);
    fw::DDX_CBIndex(dx, IDC_GRID, m_nGridChoice);
    if (!dx.m_bSaveAndValidate)
        return;
    // The numbers were applied as they were typed; a value still in an edit applies now.
    for (int id : {IDC_WIDTH, IDC_HEIGHT, IDC_QUALITY, IDC_SHARPNESS}) {
        bool ok = false;
        const int value = GetDlgItemText(id).toInt(&ok);
        if (!ok)
            continue;
        // Unchanged sizes are skipped because each size setter recomputes the other side and
        // rewrites its edit. With 800x600 shown and 450 typed as the height, reapplying 800 would
        // restore 600 before the 450 was read. It also avoids rounding drift: width 401 gives
        // height 300, and reapplying 300 would turn the width into 400.
        if (id == IDC_WIDTH && value != m_nWidth)
            SetWidthKeepingAspect(value);
        else if (id == IDC_HEIGHT && value != m_nHeight)
            SetHeightKeepingAspect(value);
        else if (id == IDC_QUALITY)
            SetQuality(value);
        else if (id == IDC_SHARPNESS)
            SetSharpness(value);
    }
}

// Writes all four numbers to their edits and bars. The flag stops setValue from re-entering the
// setters, where moving one bar would recompute the other side halfway through. It ends false
// rather than at its former value, so calls must not be nested inside another guarded stretch.
void CMavImageDlg::ShowValues()
{
    m_bShowing = true;
    SetDlgItemText(IDC_WIDTH, QString::number(m_nWidth));
    SetDlgItemText(IDC_HEIGHT, QString::number(m_nHeight));
    SetDlgItemText(IDC_QUALITY, QString::number(m_nQuality));
    SetDlgItemText(IDC_SHARPNESS, QString::number(m_nSharpness));
    const std::pair<int, int> bars[] = {{IDC_WIDTH_BAR, m_nWidth}, {IDC_HEIGHT_BAR, m_nHeight},
                                        {IDC_QUALITY_BAR, m_nQuality}, {IDC_SHARPNESS_BAR, m_nSharpness}};
    for (const auto& [id, value] : bars)
        if (QSlider* s = Slider(id))
            s->setValue(value);
    m_bShowing = false;
}

void CMavImageDlg::SetSize(int width, int height)
{
    // Lets the setter work before OnInitDialog has set the limits.
    if (!m_maxSize.isValid()) {
        m_maxSize = MaxImageSize(m_nResolution);
        m_minSize = m_maxSize / 2;
    }
    m_nWidth = qBound(m_minSize.width(), width, m_maxSize.width());
    m_nHeight = qBound(m_minSize.height(), height, m_maxSize.height());
    ShowValues();
}

// The other side follows the aspect of the maximum size, not of the current one: at 800x600, a
// width of 640 gives a height of 480. The result cannot leave its own range, since both minimums
// are exact halves.
void CMavImageDlg::SetWidthKeepingAspect(int width)
{
    // Called for its side effect of setting the limits, which the clamp and the division below
    // need.
    if (!m_maxSize.isValid())
        SetSize(m_nWidth, m_nHeight);
    const int w = qBound(m_minSize.width(), width, m_maxSize.width());
    SetSize(w, int(qint64(w) * m_maxSize.height() / m_maxSize.width()));
}

void CMavImageDlg::SetHeightKeepingAspect(int height)
{
    if (!m_maxSize.isValid())
        SetSize(m_nWidth, m_nHeight);
    const int h = qBound(m_minSize.height(), height, m_maxSize.height());
    // Mirror of the width rule: at 800x600, a height of 450 gives a width of 600.
    SetSize(int(qint64(h) * m_maxSize.width() / m_maxSize.height()), h);
}

void CMavImageDlg::SetQuality(int quality)
{
    // The lower bound of 1 matters, as Process reads 0 as "do not recompress".
    m_nQuality = qBound(1, quality, 100);
    ShowValues();
}

void CMavImageDlg::SetSharpness(int sharpness)
{
    m_nSharpness = qBound(1, sharpness, 255);
    ShowValues();
}

// Resets the dialog's members and controls; the engine sees the change if the dialog ends with OK.
// The full image size returns to the maximum of the current resolution rather than to a fixed
// size.
void CMavImageDlg::OnDefaults()
{
    m_b3DPads = 0;
    m_bDecompressAll = 0;
    m_bApply = 1;
    m_bGreyScale = 0;
    m_nGridChoice = 6;
    UpdateData(false);
    SetSize(m_maxSize.width(), m_maxSize.height());
    SetQuality(100);
    SetSharpness(200);
    MakePreviews();
}

// Redraws the previews whose inputs differ from those they were last drawn with, so it can be
// called after any change.
void CMavImageDlg::MakePreviews()
{
    if (m_sample.isNull() || !m_maxSize.isValid())
        return;
    // The sample stands for the maximum size: 400 of 800 wide shows a 160-pixel sample at 80. At
    // least one pixel is kept each way.
    const QSize size(qMax(1, int(qint64(m_sample.width()) * m_nWidth / m_maxSize.width())),
                     qMax(1, int(qint64(m_sample.height()) * m_nHeight / m_maxSize.height())));
    // With Apply off, the size preview is merely scaled, so quality and sharpness do not make it
    // stale. Switching Apply back on does, which picks up values changed meanwhile.
    const bool sizeStale = size != m_previewSize || m_bApply != m_bPreviewApply ||
                           (m_bApply && (m_nQuality != m_nPreviewQuality || m_nSharpness != m_nPreviewSharpness));
    if (PreviewBox* box = PreviewControl(IDC_SIZE_PREVIEW); box && sizeStale) {
        box->m_image = m_bApply ? Process(m_sample, size, m_nSharpness, m_nQuality) : Process(m_sample, size, 0, 0);
        box->update();
        m_previewSize = size;
        m_bPreviewApply = m_bApply;
        m_nPreviewQuality = m_nQuality;
        m_nPreviewSharpness = m_nSharpness;
    }
    // The quality and sharpness previews keep the sample's own size, apply their single step and
    // ignore Apply.
    if (PreviewBox* box = PreviewControl(IDC_QUALITY_PREVIEW); box && m_nQuality != m_nQualityPreview) {
        box->m_image = Process(m_sample, QSize(), 0, m_nQuality);
        box->update();
        m_nQualityPreview = m_nQuality;
    }
    if (PreviewBox* box = PreviewControl(IDC_SHARPNESS_PREVIEW); box && m_nSharpness != m_nSharpnessPreview) {
        box->m_image = Process(m_sample, QSize(), m_nSharpness, 0);
        box->update();
        m_nSharpnessPreview = m_nSharpness;
    }
}
