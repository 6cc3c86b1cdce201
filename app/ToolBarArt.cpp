/*
 * Draws the tool-button pictures in code with QPainter, one square of 21 by 21 pixels per command
 * id. ToolButtonPicture prepares a transparent pixmap and hands its painter to DrawCommand, whose
 * switch builds the picture from small shape helpers. ToolBarStrip looks up a band and pastes the
 * pictures of its commands side by side. SlideShowPausePicture chooses between the ordinary pause
 * drawing and a play triangle. The helpers share one painter and do not restore its pen, brush or
 * font, so later steps draw with what the last helper left unless they set their own.
 */
#include "ToolBarArt.h"

#include "CoolBar.h"

#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace {

// The coordinates below are written for a square of 21, so a change of this constant moves the
// borders of the pixmap but does not scale the drawings.
constexpr int S = KES_TOOL_BUTTON_SIZE;

const QColor kInk(40, 40, 48);
const QColor kPaper(250, 250, 245);
const QColor kBlue(40, 90, 200);
const QColor kRed(200, 50, 40);
const QColor kGreen(40, 140, 60);
const QColor kAmber(220, 160, 30);

// Draws a sheet whose upper right corner is cut by 4 pixels, then two short lines for the fold.
// For the rectangle (4.5, 2.5, 11, 15) the right edge is 15.5, so the cut runs from (11.5, 2.5) to
// (15.5, 6.5). The sheet is filled, so it hides whatever lies under it.
void Page(QPainter& p, QRectF r)
{
    QPainterPath path;
    path.moveTo(r.left(), r.top());
    path.lineTo(r.right() - 4, r.top());
    path.lineTo(r.right(), r.top() + 4);
    path.lineTo(r.right(), r.bottom());
    path.lineTo(r.left(), r.bottom());
    path.closeSubpath();
    p.setBrush(kPaper);
    p.setPen(QPen(kInk, 1));
    p.drawPath(path);
    p.drawLine(QPointF(r.right() - 4, r.top()), QPointF(r.right() - 4, r.top() + 4));
    p.drawLine(QPointF(r.right() - 4, r.top() + 4), QPointF(r.right(), r.top() + 4));
}

void Folder(QPainter& p)
{
    p.setPen(QPen(kInk, 1));
    p.setBrush(kAmber);
    // The halves matter with antialiasing: a pen 1 wide centred on 2.5 covers exactly the pixels
    // from 2 to 3, while one centred on 2 would be smeared over two columns.
    p.drawRect(QRectF(2.5, 6.5, 15, 10));
    p.drawRect(QRectF(2.5, 4.5, 6, 2));
}

// Centres bold text in a box, by default the whole button. Boldness and size are set anew in each
// call, so the font left by an earlier call does no harm; the pen keeps the text colour
// afterwards.
void Letter(QPainter& p, const QString& text, QColor color, QRectF r = QRectF(0, 0, S, S), int px = 11)
{
    QFont f = p.font();
    f.setBold(true);
    // A size in pixels keeps the text in proportion to the button whatever the screen's
    // resolution; a point size would vary with it.
    f.setPixelSize(px);
    p.setFont(f);
    p.setPen(color);
    p.drawText(r, Qt::AlignCenter, text);
}

// Draws a shaft and a triangular head whose tip lies 2 pixels beyond the end point. From (11, 10)
// to (18, 10) the direction u is (1, 0) and its normal n is (0, 1), which puts the head at (20,
// 10), (15, 13) and (15, 7). Callers must leave those 2 extra pixels inside the button.
void Arrow(QPainter& p, QPointF from, QPointF to, QColor color)
{
    p.setPen(QPen(color, 2, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(from, to);
    const QPointF d = to - from;
    const double len = std::hypot(d.x(), d.y());
    // Equal end points have no direction, and dividing by the length would be a division by zero,
    // so no head is drawn.
    if (len <= 0)
        return;
    const QPointF u = d / len;
    const QPointF n(-u.y(), u.x());
    QPolygonF head;
    head << to + u * 2 << to - u * 3 + n * 3 << to - u * 3 - n * 3;
    p.setBrush(color);
    // Without this the shaft's pen, 2 wide, would outline the head too and make it larger.
    p.setPen(Qt::NoPen);
    p.drawPolygon(head);
}

// The left edge of the shape is x whichever way it points, and it is 6 wide. Its height runs from
// 5 to 16, so the tip at 10.5 is on the middle line of the button.
void Triangle(QPainter& p, bool right, double x, QColor color)
{
    QPolygonF t;
    if (right)
        t << QPointF(x, 5) << QPointF(x + 6, 10.5) << QPointF(x, 16);
    else
        t << QPointF(x + 6, 5) << QPointF(x, 10.5) << QPointF(x + 6, 16);
    p.setPen(Qt::NoPen);
    p.setBrush(color);
    p.drawPolygon(t);
}

void Bar(QPainter& p, double x)
{
    // The same top and height as Triangle, so that the two line up in the record buttons. fillRect
    // takes its colour directly and leaves pen and brush alone.
    p.fillRect(QRectF(x, 5, 2, 11), kBlue);
}

void Magnifier(QPainter& p, const QString& sign)
{
    p.setPen(QPen(kInk, 2));
    p.setBrush(kPaper);
    p.drawEllipse(QRectF(3, 3, 11, 11));
    p.drawLine(QPointF(13, 13), QPointF(18, 18));
    // An empty sign leaves the lens blank, either as the finished picture or for the caller to
    // draw into.
    if (!sign.isEmpty())
        Letter(p, sign, kBlue, QRectF(3, 2, 11, 11), 11);
}

// Painted from back to front: framed sky, hill, sun. The hill's lowest points stay at 16, just
// within the frame's lower edge at 16.5, so the frame remains visible.
void Picture(QPainter& p)
{
    p.setPen(QPen(kInk, 1));
    p.setBrush(QColor(190, 220, 250));
    p.drawRect(QRectF(2.5, 4.5, 16, 12));
    QPolygonF hill;
    hill << QPointF(3, 16) << QPointF(8, 10) << QPointF(12, 14) << QPointF(15, 11) << QPointF(18, 16);
    p.setBrush(kGreen);
    p.setPen(Qt::NoPen);
    p.drawPolygon(hill);
    p.setBrush(kAmber);
    p.drawEllipse(QRectF(13, 6, 3, 3));
}

// Expects a transparent square with the origin at its upper left corner. A new case should set its
// own pen and brush, and set them again after calling a helper, as the Info Sheet case does after
// Page.
void DrawCommand(QPainter& p, unsigned id)
{
    switch (id) {
    case 57600:  // new
        Page(p, QRectF(4.5, 2.5, 11, 15));
        Letter(p, "+", kGreen, QRectF(8, 8, 12, 12), 12);
        break;
    case 57601:  // open
        Folder(p);
        break;
    case 27818:  // portfolios
        Folder(p);
        Letter(p, "P", kInk, QRectF(2, 6, 16, 11), 9);
        break;
    case 57607:  // print
        p.setPen(QPen(kInk, 1));
        p.setBrush(kPaper);
        p.drawRect(QRectF(6.5, 2.5, 8, 6));
        p.setBrush(QColor(180, 180, 190));
        p.drawRect(QRectF(2.5, 8.5, 16, 7));
        p.setBrush(kPaper);
        p.drawRect(QRectF(6.5, 13.5, 8, 5));
        break;
    case 27807:  // refresh volumes
        p.setPen(QPen(kBlue, 2));
        p.setBrush(Qt::NoBrush);
        // Qt counts arc angles in sixteenths of a degree, counterclockwise from three o'clock. The
        // arc starts at 30 degrees and spans 270, leaving a gap on the right; the arrow ends near
        // its start, at about (16, 7).
        p.drawArc(QRectF(4, 4, 13, 13), 30 * 16, 270 * 16);
        Arrow(p, QPointF(14, 4), QPointF(17, 7), kBlue);
        break;
    case 27801:  // preferences
        p.setPen(QPen(kInk, 1));
        p.setBrush(QColor(160, 160, 170));
        p.drawEllipse(QRectF(4, 4, 13, 13));
        p.setBrush(kPaper);
        p.drawEllipse(QRectF(8, 8, 5, 5));
        break;
    case 27978:  // web site
        p.setPen(QPen(kBlue, 1));
        p.setBrush(QColor(200, 225, 255));
        p.drawEllipse(QRectF(3.5, 3.5, 14, 14));
        p.drawLine(QPointF(3.5, 10.5), QPointF(17.5, 10.5));
        p.drawEllipse(QRectF(7.5, 3.5, 6, 14));
        break;
    case 27981:  // language
        Letter(p, "Aa", kInk, QRectF(0, 0, S, S), 10);
        break;
    case 57666:  // help
        Letter(p, "?", kBlue, QRectF(0, 0, S, S), 15);
        break;
    case 57635:  // cut
        p.setPen(QPen(kInk, 1.5));
        p.drawLine(QPointF(6, 3), QPointF(14, 13));
        p.drawLine(QPointF(14, 3), QPointF(6, 13));
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(QRectF(3, 13, 5, 5));
        p.drawEllipse(QRectF(12, 13, 5, 5));
        break;
    case 57634:  // copy
        Page(p, QRectF(2.5, 2.5, 9, 12));
        // Drawn second so that its paper covers part of the first sheet and appears to lie in
        // front.
        Page(p, QRectF(8.5, 6.5, 9, 12));
        break;
    case 57637:  // paste
        p.setPen(QPen(kInk, 1));
        p.setBrush(kAmber);
        p.drawRect(QRectF(3.5, 3.5, 11, 14));
        Page(p, QRectF(9.5, 8.5, 9, 10));
        break;
    case 27778: {  // thumbnail view
        p.setPen(Qt::NoPen);
        p.setBrush(kBlue);
        // Squares 4 wide at a step of 5.5 start at 3, 8.5 and 14, so the last ends at 18 and the
        // gaps are 1.5.
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 3; ++c)
                p.drawRect(QRectF(3 + c * 5.5, 3 + r * 5.5, 4, 4));
        break;
    }
    case 27779:  // grid view
        p.setPen(QPen(kInk, 1));
        p.setBrush(kPaper);
        p.drawRect(QRectF(2.5, 3.5, 16, 14));
        // The lines fall at 7, 10.5 and 14, dividing the frame from 3.5 to 17.5 into four equal
        // rows.
        for (int r = 1; r < 4; ++r)
            p.drawLine(QPointF(2.5, 3.5 + r * 3.5), QPointF(18.5, 3.5 + r * 3.5));
        p.drawLine(QPointF(8.5, 3.5), QPointF(8.5, 17.5));
        break;
    case 27780:  // Info Sheet
        Page(p, QRectF(4.5, 2.5, 12, 16));
        p.setPen(QPen(kBlue, 1));
        for (int r = 0; r < 4; ++r)
            p.drawLine(QPointF(7, 7.5 + r * 3), QPointF(14, 7.5 + r * 3));
        break;
    case 27781:  // keywords
        p.setPen(QPen(kInk, 1));
        p.setBrush(kAmber);
        {
            QPolygonF tag;
            tag << QPointF(3, 8) << QPointF(8, 3) << QPointF(18, 3) << QPointF(18, 13) << QPointF(13, 18) << QPointF(3, 8);
            p.drawPolygon(tag);
        }
        p.setBrush(kPaper);
        p.drawEllipse(QRectF(12, 6, 3, 3));
        break;
    case 27782:  // full image
        Picture(p);
        break;
    case 27997:  // row report
        Page(p, QRectF(4.5, 2.5, 12, 16));
        p.fillRect(QRectF(7, 6, 7, 2), kRed);
        p.fillRect(QRectF(7, 10, 7, 1), kInk);
        p.fillRect(QRectF(7, 13, 7, 1), kInk);
        break;
    case 27777:  // add files
        Picture(p);
        // The box begins above the pixmap so that its centre, (15, 4), brings the sign into the
        // upper right corner.
        Letter(p, "+", kRed, QRectF(9, -2, 12, 12), 13);
        break;
    case 27838:  // save record
        p.setPen(QPen(kInk, 1));
        p.setBrush(kBlue);
        p.drawRect(QRectF(3.5, 3.5, 14, 14));
        p.setBrush(kPaper);
        p.drawRect(QRectF(6.5, 3.5, 8, 5));
        p.drawRect(QRectF(5.5, 11.5, 10, 6));
        break;
    case 27771:  // new record
        Page(p, QRectF(4.5, 2.5, 11, 15));
        Letter(p, "*", kGreen, QRectF(6, 4, 10, 12), 12);
        break;
    case 27772:  // delete records
        p.setPen(QPen(kRed, 2.5, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(5, 5), QPointF(16, 16));
        p.drawLine(QPointF(16, 5), QPointF(5, 16));
        break;
    case 59648:  // first record
        // The bar covers 5 to 7 and the triangle 8 to 14, leaving a gap of 1; the last-record
        // button has the same gap with the order reversed.
        Bar(p, 5);
        Triangle(p, false, 8, kBlue);
        break;
    case 59651:  // previous record
        Triangle(p, false, 7, kBlue);
        break;
    case 59650:  // next record
        Triangle(p, true, 8, kBlue);
        break;
    case 59649:  // last record
        Triangle(p, true, 6, kBlue);
        Bar(p, 13);
        break;
    case 27856:  // slide show: pause (while it runs)
        Bar(p, 7);
        Bar(p, 12);
        break;
    case 27816:  // slide show: end
        p.fillRect(QRectF(6, 6, 9, 9), kRed);
        break;
    case 27813:  // copy files
        Page(p, QRectF(2.5, 4.5, 8, 10));
        Arrow(p, QPointF(11, 10), QPointF(18, 10), kGreen);
        break;
    case 27812:  // move files
        Page(p, QRectF(2.5, 4.5, 8, 10));
        Arrow(p, QPointF(11, 10), QPointF(18, 10), kBlue);
        break;
    case 27815:  // delete files
        Page(p, QRectF(4.5, 2.5, 11, 15));
        p.setPen(QPen(kRed, 2));
        p.drawLine(QPointF(7, 8), QPointF(14, 15));
        p.drawLine(QPointF(14, 8), QPointF(7, 15));
        break;
    case 27794:  // keyword search
        Magnifier(p, QString());
        // Magnifier leaves a pen 2 wide, which would swell this square; without a pen it stays 5
        // by 5, centred in the lens at (8.5, 8.5).
        p.setPen(Qt::NoPen);
        p.setBrush(kAmber);
        p.drawRect(QRectF(6, 6, 5, 5));
        break;
    case 27793:  // find
        Magnifier(p, QString());
        break;
    case 27795:  // sort
        Arrow(p, QPointF(6, 4), QPointF(6, 16), kBlue);
        Letter(p, "A", kInk, QRectF(9, 1, 11, 9), 8);
        Letter(p, "Z", kInk, QRectF(9, 10, 11, 9), 8);
        break;
    case 27796:  // show all
        Letter(p, "All", kInk, QRectF(0, 0, S, S), 8);
        break;
    case 27784:  // zoom in
        Magnifier(p, "+");
        break;
    case 27785:  // zoom out
        Magnifier(p, "-");
        break;
    case 27787:  // pan
        // With the 2 pixels that Arrow adds, the tips reach 1 and 20, just inside the button.
        Arrow(p, QPointF(10.5, 10.5), QPointF(10.5, 3), kInk);
        Arrow(p, QPointF(10.5, 10.5), QPointF(10.5, 18), kInk);
        Arrow(p, QPointF(10.5, 10.5), QPointF(3, 10.5), kInk);
        Arrow(p, QPointF(10.5, 10.5), QPointF(18, 10.5), kInk);
        break;
    case 27786:  // fit
        p.setPen(QPen(kInk, 1, Qt::DashLine));
        p.setBrush(Qt::NoBrush);
        p.drawRect(QRectF(2.5, 2.5, 16, 16));
        // Picture covers the middle of the dashed frame, so the dashes stay visible above and
        // below it.
        Picture(p);
        break;
    case 27788:  // select tool
        p.setPen(QPen(kInk, 1, Qt::DashLine));
        p.setBrush(Qt::NoBrush);
        p.drawRect(QRectF(3.5, 4.5, 14, 12));
        break;
    case 27846:
    case 27847:
    case 27848:
    case 27849: {  // display rotation 0, 90, 180, 270
        static const char* const kAngles[] = {"0", "90", "180", "270"};
        p.setPen(QPen(kBlue, 1.5));
        p.setBrush(Qt::NoBrush);
        p.drawArc(QRectF(2, 2, 17, 17), 60 * 16, 300 * 16);
        // The four ids are consecutive, so the difference is the index: 27848 gives 2 and "180".
        // The case labels keep it within 0 to 3. The longer numbers get a smaller font to fit
        // inside the arc.
        Letter(p, kAngles[id - 27846], kInk, QRectF(0, 0, S, S), id == 27846 ? 9 : 7);
        break;
    }
    case 27911:  // contrast up
    case 27912:  // contrast down
        p.setPen(QPen(kInk, 1));
        p.setBrush(kInk);
        // From 90 degrees over 180 this is the dark left half; the second pie, from -90, is the
        // light right half. The up and down ids differ in the sign alone.
        p.drawPie(QRectF(2.5, 2.5, 14, 14), 90 * 16, 180 * 16);
        p.setBrush(kPaper);
        p.drawPie(QRectF(2.5, 2.5, 14, 14), -90 * 16, 180 * 16);
        Letter(p, id == 27911 ? "+" : "-", kRed, QRectF(11, 10, 10, 11), 11);
        break;
    case 27909:  // brightness up
    case 27910:  // brightness down
        p.setPen(QPen(kAmber, 1.5));
        p.setBrush(kAmber);
        p.drawEllipse(QRectF(5, 5, 8, 8));
        for (int a = 0; a < 8; ++a) {
            // Eight rays, 45 degrees apart, run from radius 6 to 8 around (9, 9), the centre of
            // the disc of radius 4. For a = 2 the ray goes from (9, 15) to (9, 17), as y grows
            // downwards.
            const double t = a * 3.14159265 / 4;
            p.drawLine(QPointF(9 + 6 * std::cos(t), 9 + 6 * std::sin(t)), QPointF(9 + 8 * std::cos(t), 9 + 8 * std::sin(t)));
        }
        Letter(p, id == 27909 ? "+" : "-", kRed, QRectF(11, 10, 10, 11), 11);
        break;
    case 27913:  // gamma up
    case 27914:  // gamma down
        // The code point is the Greek small gamma. Its box is 14 wide rather than the full button,
        // which keeps the letter to the left of the sign.
        Letter(p, QString(QChar(0x03B3)), kInk, QRectF(0, 0, 14, S), 14);
        Letter(p, id == 27913 ? "+" : "-", kRed, QRectF(11, 10, 10, 11), 11);
        break;
    case 27990:  // display toggle of the imaging library
        p.setPen(QPen(kInk, 1));
        p.setBrush(kPaper);
        p.drawRect(QRectF(2.5, 4.5, 16, 12));
        Letter(p, "D", kBlue, QRectF(2, 4, 17, 13), 9);
        break;
    // An id without a drawing gets an empty square, so its button is still visible.
    default:
        p.setPen(QPen(kInk, 1));
        p.setBrush(Qt::NoBrush);
        p.drawRect(QRectF(4.5, 4.5, 12, 12));
        break;
    }
}

}  // namespace

// Like any QPixmap code this needs the application object to exist, so it must not run during
// static initialisation.
QPixmap ToolButtonPicture(unsigned commandId)
{
    QPixmap pixmap(S, S);
    // A new pixmap has undefined contents, so it is cleared before painting.
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    DrawCommand(p, commandId);
    return pixmap;
}

// The picture of command i starts at i * 21. Buttons 57600, 0, 57601 give a strip 42 wide with
// pictures at 0 and 21.
QPixmap ToolBarStrip(unsigned toolBarResource)
{
    const KesBand* band = FindBandByResource(toolBarResource);
    if (!band)
        return {};
    std::vector<unsigned> commands;
    // Zero entries take no room in the strip, so a position in it counts non-zero entries and can
    // differ from the index in the band's buttons.
    for (unsigned id : band->buttons)
        if (id != 0)
            commands.push_back(id);
    QPixmap strip(S * static_cast<int>(commands.size()), S);
    strip.fill(Qt::transparent);
    QPainter p(&strip);
    for (std::size_t i = 0; i < commands.size(); ++i)
        p.drawPixmap(static_cast<int>(i) * S, 0, ToolButtonPicture(commands[i]));
    return strip;
}

QPixmap SlideShowPausePicture(bool paused)
{
    if (!paused)
        return ToolButtonPicture(27856);
    QPixmap pixmap(S, S);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    // The paused state has no command id in DrawCommand, so it is drawn here: the next-record
    // triangle, in green.
    Triangle(p, true, 8, kGreen);
    return pixmap;
}
