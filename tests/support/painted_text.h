#pragma once
// The texts a widget paints, as the painter was given them (after any
// eliding): a paint device that keeps the text runs and draws nothing.

#include <QPaintDevice>
#include <QPaintEngine>
#include <QRect>
#include <QStringList>
#include <QTextItem>
#include <QWidget>

#include <cmath>
#include <memory>

namespace testing {

class PaintedText : public QPaintDevice {
public:
    explicit PaintedText(QSize size) : m_size(size), m_engine(std::make_unique<Engine>()) {}

    // One entry per run of text (the pieces of one drawText, put together).
    QStringList texts() const { return m_engine->texts; }

    QPaintEngine *paintEngine() const override { return m_engine.get(); }

protected:
    int metric(PaintDeviceMetric metric) const override
    {
        switch (metric) {
        case PdmWidth: return m_size.width();
        case PdmHeight: return m_size.height();
        case PdmWidthMM: return m_size.width() * 254 / 960;
        case PdmHeightMM: return m_size.height() * 254 / 960;
        case PdmNumColors: return 0x7fffffff;
        case PdmDepth: return 32;
        case PdmDpiX:
        case PdmDpiY:
        case PdmPhysicalDpiX:
        case PdmPhysicalDpiY: return 96;
        case PdmDevicePixelRatio: return 1;
        case PdmDevicePixelRatioScaled: return int(devicePixelRatioFScale());
        }
        return 0;
    }

private:
    class Engine : public QPaintEngine {
    public:
        Engine() : QPaintEngine(QPaintEngine::AllFeatures) {}
        bool begin(QPaintDevice *) override { return true; }
        bool end() override { return true; }
        void updateState(const QPaintEngineState &) override {}
        void drawPixmap(const QRectF &, const QPixmap &, const QRectF &) override {}
        void drawPath(const QPainterPath &) override {}
        void drawPolygon(const QPointF *, int, PolygonDrawMode) override {}
        Type type() const override { return QPaintEngine::User; }
        void drawTextItem(const QPointF &at, const QTextItem &item) override
        {
            // A run in another font (a fallback glyph) goes on where the last ended.
            const QPointF origin = painter()->transform().map(at);
            if (!texts.isEmpty() && std::abs(origin.y() - m_end.y()) < 0.5 && std::abs(origin.x() - m_end.x()) < 0.5)
                texts.last() += item.text();
            else
                texts << item.text();
            m_end = painter()->transform().map(at + QPointF(item.width(), 0));
        }
        QStringList texts;

    private:
        QPointF m_end;
    };

    QSize m_size;
    std::unique_ptr<Engine> m_engine;
};

// What the widget paints inside its rectangle.
inline QStringList paintedTexts(QWidget *widget, const QRect &rect = {})
{
    const QRect area = rect.isNull() ? widget->rect() : rect;
    PaintedText device(area.size());
    widget->render(&device, QPoint(), QRegion(area), QWidget::RenderFlags());
    return device.texts();
}

} // namespace testing
