/*
 * Works out where each colour chip sits in a horizontal strip, how it looks at this moment and
 * which chip a tap selects. The controller's listener stamps finished colours and selection
 * changes with the time, then starts the ticker, which steps the raise values and asks for layout
 * and repaints through the hooks until the motion ends. Slot widths, scale and opacity are not
 * stored but derived from the stamps and the clock on each call. A tap only passes the selection
 * to the controller; the bar takes it up when the listener runs.
 */
#include "canvas/palette_bar.h"

#include "game/paint_controller.h"

#include <algorithm>
#include <cmath>

namespace cellora {

namespace {

double linearChannel(std::uint32_t value)
{
    const double c = value / 255.0;
    // Undoes the sRGB transfer curve: dark values lie on a straight line, the rest on a power
    // curve, so 0 gives 0 and 255 gives 1.
    return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

// Step response of a spring of angular frequency 30/s and damping ratio 0.4: the pop.
double popSpring(double a)
{
    if (a <= 0)
        return 0;
    // The constants follow from the spring: decay 0.4 * 30 = 12, damped frequency 30 * sqrt(1 -
    // 0.4²) ≈ 27.495, sine weight 0.4 / sqrt(1 - 0.4²) ≈ 0.436. The result overshoots 1 before it
    // settles.
    return 1
        - std::exp(-12 * a)
        * (std::cos(27.49545416973504 * a) + 0.4364357804719847 * std::sin(27.49545416973504 * a));
}

// Step response of a spring of angular frequency 18/s and damping ratio 0.5: the rise.
double riseSpring(double c)
{
    if (c <= 0)
        return 0;
    return 1
        - std::exp(-9 * c)
        * (std::cos(15.588457268119894 * c) + 0.5773502691896258 * std::sin(15.588457268119894 * c));
}

// A critically damped fall from 1.
double fall(double c)
{
    if (c <= 0)
        return 1;
    return std::exp(-14 * c) * (1 + 14 * c);
}

} // namespace

bool isRightToLeftLanguage(std::string_view languageTag)
{
    // Without a '-' find returns npos and the whole tag is taken; "ar-EG" is cut to "ar". The
    // comparison is case-sensitive.
    const std::string_view primary = languageTag.substr(0, languageTag.find('-'));
    return primary == "ar" || primary == "he" || primary == "fa" || primary == "ur";
}

bool paletteLabelIsDark(std::uint32_t argb)
{
    const double l = 0.2126 * linearChannel((argb >> 16) & 0xFF) + 0.7152 * linearChannel((argb >> 8) & 0xFF)
        + 0.0722 * linearChannel(argb & 0xFF);
    // Relative luminance, with alpha ignored: pure green gives 0.7152 and so a dark label, pure
    // red gives 0.2126 and does not.
    return l > 0.4;
}

PaletteBar::PaletteBar(PaintController &controller, TickerSource &tickers, const Clock &clock,
                       Haptics &haptics, ParticleBurster *burster)
    : m_controller(controller), m_clock(clock), m_haptics(haptics), m_burster(burster),
      m_startMs(clock.nowMs()), m_selected(controller.selected())
{
    const int n = static_cast<int>(controller.colourTotals().size());
    for (int i = 0; i < n; ++i) {
        const auto k = static_cast<std::size_t>(i);
        m_colours.push_back(controller.picture().argbAt(i));
        // Finished before this bar existed: collapsed from the first frame, without pop or burst.
        m_doneAt.push_back(controller.doneByColour()[k] >= controller.colourTotals()[k]
                               ? std::optional<std::int64_t>(kCompletedLongAgoMs)
                               : std::nullopt);
        m_raise.push_back(i == m_selected ? 1.0 : 0.0);
    }
    // The ticker is made before the listener is added, because onControllerChanged starts it; the
    // destructor takes them down in the reverse order.
    m_ticker = tickers.createTicker([this](double) { onTick(); });
    m_contentWidth = width();
    m_listener = m_controller.addListener([this] { onControllerChanged(); });
}

PaletteBar::~PaletteBar()
{
    m_controller.removeListener(m_listener);
    m_ticker.reset();
}

std::int64_t PaletteBar::nowMs() const
{
    return m_clock.nowMs() - m_startMs;
}

// Reads the completion stamp unchecked, so the caller must first know that colour i is done.
double PaletteBar::ageSeconds(int i) const
{
    return static_cast<double>(nowMs() - *m_doneAt[static_cast<std::size_t>(i)]) / 1000.0;
}

double PaletteBar::slotWidth(int i) const
{
    if (!isDone(i))
        return kSlotWidth;
    const double age = ageSeconds(i);
    if (age < 0.25)
        return kSlotWidth;
    // The slot keeps its full width for 0.25 s while the chip pops, then closes over 0.3 s. At age
    // 0.4 s, c is 0.3 and about a quarter of the width is left; from 0.55 s on it stays at about
    // 3%.
    const double c = std::clamp((age - 0.25) / 0.3, 0.0, 1.0) * 0.6;
    return kSlotWidth * std::exp(-9 * c) * (1 + 9 * c);
}

double PaletteBar::width() const
{
    double w = 2 * kMargin;
    for (int i = 0; i < colourCount(); ++i)
        w += slotWidth(i);
    return w;
}

double PaletteBar::chipX(int i) const
{
    double x = kMargin;
    for (int j = 0; j < i; ++j)
        x += slotWidth(j);
    return x + slotWidth(i) / 2;
}

std::optional<PointF> PaletteBar::chipCentreGlobal(int i) const
{
    if (!m_hooks.toWindow)
        return std::nullopt;
    const double scroll = m_hooks.scrollOffset ? m_hooks.scrollOffset() : 0;
    return m_hooks.toWindow({chipX(i) - scroll, 50});
}

double PaletteBar::scrollTarget(double viewportWidth) const
{
    const double maxExtent = std::max(0.0, m_contentWidth - viewportWidth);
    if (m_selected < 0 || m_selected >= colourCount())
        return 0;
    // Centres the selected chip, held within the scroll range: with content 1000 wide, a viewport
    // of 300 and the chip at 900, 750 is cut to 700.
    return std::clamp(chipX(m_selected) - viewportWidth / 2, 0.0, maxExtent);
}

std::optional<int> PaletteBar::slotAt(double x) const
{
    double left = kMargin;
    for (int i = 0; i < colourCount(); ++i) {
        const double right = left + slotWidth(i);
        // Half-open, so an x on a shared edge belongs to the right-hand slot alone; the margins
        // belong to none.
        if (left <= x && x < right)
            return i;
        left = right;
    }
    return std::nullopt;
}

void PaletteBar::tap(double x)
{
    const std::optional<int> slot = slotAt(x);
    // A finished chip still takes up room while it closes, so it can be hit but must not be
    // selected.
    if (!slot || isDone(*slot))
        return;
    m_haptics.selectionClick();
    m_controller.select(*slot);
}

// Every early return leaves `drawn` unset by this function; only a chip that passes all the checks
// gets its centre, raise and progress.
PaletteBar::ChipLook PaletteBar::look(int i) const
{
    ChipLook look;
    look.left = kMargin;
    for (int j = 0; j < i; ++j)
        look.left += slotWidth(j);
    look.width = slotWidth(i);
    if (look.width < 2)
        return look;
    if (isDone(i)) {
        const double a = ageSeconds(i);
        if (a < 0)
            return look;
        if (a < 0.25) {
            look.scale = 1 + 0.35 * popSpring(a);
        } else {
            // The shrink takes over near where the pop has settled, at 1.35, and runs in step with
            // the closing slot: halfway, m = 0.5 gives opacity 0.5 and scale about 1.01.
            const double m = std::clamp((a - 0.25) / 0.3, 0.0, 1.0);
            look.opacity = 1 - m;
            look.scale = 1.35 * (1 - m * m);
        }
        if (look.scale <= 0.02)
            return look;
    }
    const auto k = static_cast<std::size_t>(i);
    look.raise = m_raise[k];
    look.centre = {look.left + look.width / 2, kHeight / 2 + 6 - 8 * look.raise};
    const int total = m_controller.colourTotals()[k];
    // A colour with no cells counts as complete, which also avoids dividing by zero.
    look.progress = total > 0 ? std::min(1.0, double(m_controller.doneByColour()[k]) / total) : 1.0;
    look.drawn = true;
    return look;
}

bool PaletteBar::dimmed() const
{
    return m_controller.tool() == Tool::eraser;
}

std::vector<PaletteBar::AccessibleChip> PaletteBar::accessibleChips() const
{
    std::vector<AccessibleChip> chips;
    for (int i = 0; i < colourCount(); ++i) {
        if (isDone(i))
            continue;
        AccessibleChip chip;
        chip.colour = i;
        chip.number = i + 1;
        chip.left = chipX(i) - 30;
        chip.top = kHeight / 2 - 32;
        chip.selected = i == m_controller.selected();
        chips.push_back(chip);
    }
    return chips;
}

void PaletteBar::firstFrameShown()
{
    if (m_hooks.scrollToSelected)
        m_hooks.scrollToSelected();
}

void PaletteBar::onControllerChanged()
{
    bool active = false;
    const std::int64_t now = nowMs();
    for (int i = 0; i < colourCount(); ++i) {
        const auto k = static_cast<std::size_t>(i);
        // The stamp is set once per colour, so later notifications do not repeat the haptic or the
        // burst.
        if (m_doneAt[k] || m_controller.doneByColour()[k] < m_controller.colourTotals()[k])
            continue;
        m_doneAt[k] = now;
        m_haptics.mediumImpact();
        if (m_burster) {
            // At age zero the slot still has its full width, so the burst starts from the chip's
            // centre before the row closes up.
            if (const std::optional<PointF> at = chipCentreGlobal(i))
                m_burster->burst(*at, m_colours[k], kBurstParticles, kBurstSpeed);
        }
        active = true;
    }
    if (m_controller.selected() != m_selected) {
        m_selected = m_controller.selected();
        m_selectionChangedMs = now;
        if (m_hooks.scrollToSelected)
            m_hooks.scrollToSelected();
        active = true;
    }
    if (active) {
        if (!m_ticker->isActive())
            m_ticker->start();
        relayout();
    }
    // Repaints even when nothing was stamped, since the progress of a chip may have changed.
    raiseRepaint();
}

void PaletteBar::onTick()
{
    const std::int64_t now = nowMs();
    const double c = static_cast<double>(now - m_selectionChangedMs) / 1000.0;
    bool keepTicking = false;
    for (int i = 0; i < colourCount(); ++i) {
        const auto k = static_cast<std::size_t>(i);
        const double target = i == m_selected ? 1 : 0;
        if (std::abs(m_raise[k] - target) > 0.001) {
            // The curves only approach their targets, so after 1.2 s the value snaps to the target
            // and the ticker can stop.
            m_raise[k] = c > 1.2 ? target : (target == 1 ? riseSpring(c) : fall(c));
            keepTicking = true;
        }
        // 900 ms outlasts the 550 ms of pop and collapse, so the closing slot gets its last
        // layout.
        if (m_doneAt[k] && now - *m_doneAt[k] < 900)
            keepTicking = true;
    }
    // Compares with the width of the last layout, so a row that has stopped moving causes no more
    // layouts.
    if (std::abs(width() - m_contentWidth) > 0.1)
        relayout();
    raiseRepaint();
    // Stops only after the repaint above, so the settled state is the last one requested.
    if (!keepTicking)
        m_ticker->stop();
}

void PaletteBar::relayout()
{
    m_contentWidth = width();
    if (m_hooks.relayout)
        m_hooks.relayout();
}

void PaletteBar::raiseRepaint()
{
    ++m_repaints;
    if (m_hooks.repaint)
        m_hooks.repaint();
}

} // namespace cellora
