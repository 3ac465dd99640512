// The palette strip's state and decisions: slot geometry, taps, the pop and collapse of finished
// colours, the raise of the selected chip, accessibility nodes. The Quick item draws what this
// says and scrolls where it asks.
#pragma once

#include "canvas/particle_burst.h"
#include "common/clock.h"
#include "common/haptics.h"
#include "game/geometry.h"
#include "game/ticker.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace cellora {

class PaintController;

// Right-to-left when the language's primary subtag is Arabic, Hebrew, Persian or Urdu.
bool isRightToLeftLanguage(std::string_view languageTag);

// Dark text on a chip of this colour (sRGB relative luminance above 0.4), light text otherwise.
bool paletteLabelIsDark(std::uint32_t argb);

class PaletteBar
{
public:
    static constexpr double kSlotWidth = 60;
    static constexpr double kMargin = 16;
    static constexpr double kHeight = 92;
    static constexpr std::int64_t kCompletedLongAgoMs = -200'000;
    static constexpr int kBurstParticles = 28;
    static constexpr double kBurstSpeed = 220;
    static constexpr int kScrollMs = 360;

    struct Hooks
    {
        // The repaint counter went up: redraw the chips (and their accessibility nodes).
        std::function<void()> repaint;
        // The content width changed: lay the strip out again.
        std::function<void()> relayout;
        // The selection changed: animate the scroll to scrollTarget().
        std::function<void()> scrollToSelected;
        // A point of the bar's viewport in window coordinates; none before the bar is laid out.
        std::function<std::optional<PointF>(PointF)> toWindow;
        // The current horizontal scroll offset.
        std::function<double()> scrollOffset;
    };

    // How one chip is drawn now.
    struct ChipLook
    {
        bool drawn = false;
        double left = 0; // slot's left edge in content coordinates
        double width = 0; // slot width
        PointF centre; // chip centre in content coordinates, raised chips sit higher
        double opacity = 1;
        double scale = 1;
        double raise = 0;
        double progress = 0; // 0..1, the part of the ring that is filled
    };

    struct AccessibleChip
    {
        int colour = 0;
        int number = 0; // 1-based, as shown on the chip
        double left = 0; // content coordinates: centre x - 30 .. + 30, vertical centre +- 32
        double top = 0;
        double width = 60;
        double height = 64;
        bool selected = false;
    };

    PaletteBar(PaintController &controller, TickerSource &tickers, const Clock &clock,
               Haptics &haptics = Haptics::none(), ParticleBurster *burster = nullptr);
    ~PaletteBar();
    PaletteBar(const PaletteBar &) = delete;
    PaletteBar &operator=(const PaletteBar &) = delete;

    void setHooks(Hooks hooks) { m_hooks = std::move(hooks); }
    void setBurster(ParticleBurster *burster) { m_burster = burster; }

    int colourCount() const { return static_cast<int>(m_doneAt.size()); }
    std::uint32_t colour(int i) const { return m_colours.at(static_cast<std::size_t>(i)); }
    std::int64_t nowMs() const;

    double slotWidth(int i) const;
    double width() const;
    double chipX(int i) const;
    // The laid-out content width (changes only on relayout).
    double contentWidth() const { return m_contentWidth; }
    std::optional<PointF> chipCentreGlobal(int i) const;
    // Where the scroll goes to centre the selected chip, for a viewport of the given width.
    double scrollTarget(double viewportWidth) const;
    std::optional<int> slotAt(double x) const;
    // The press of a tap at content x.
    void tap(double x);

    ChipLook look(int i) const;
    bool dimmed() const;
    std::vector<AccessibleChip> accessibleChips() const;
    bool isDone(int i) const { return m_doneAt[static_cast<std::size_t>(i)].has_value(); }
    double raise(int i) const { return m_raise[static_cast<std::size_t>(i)]; }
    int selected() const { return m_selected; }
    std::uint64_t repaintCounter() const { return m_repaints; }
    bool ticking() const { return m_ticker && m_ticker->isActive(); }

    // The first frame after creation: scroll to the selected chip.
    void firstFrameShown();

private:
    void onControllerChanged();
    void onTick();
    void raiseRepaint();
    void relayout();
    double ageSeconds(int i) const;

    PaintController &m_controller;
    const Clock &m_clock;
    Haptics &m_haptics;
    ParticleBurster *m_burster;
    Hooks m_hooks;
    std::int64_t m_startMs;
    std::vector<std::uint32_t> m_colours;
    std::vector<std::optional<std::int64_t>> m_doneAt;
    std::vector<double> m_raise;
    int m_selected;
    std::int64_t m_selectionChangedMs = 0;
    double m_contentWidth = 0;
    std::uint64_t m_repaints = 0;
    std::unique_ptr<Ticker> m_ticker;
    std::uint64_t m_listener = 0;
};

} // namespace cellora
