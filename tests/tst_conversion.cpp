#include "runtime/Errors.h"
#include "runtime/Twips.h"

#include <QTest>

#include <limits>

// The one conversion between twips and device pixels, and the factor it takes
// from the screen's DPI: every backend sizes and reads its window through it.
class ConversionTest : public QObject {
    Q_OBJECT

private slots:
    void toPixels_data();
    void toPixels();
    void noPixelCount_data();
    void noPixelCount();
    void factorFromDpi_data();
    void factorFromDpi();
    void noFactor_data();
    void noFactor();
};

void ConversionTest::toPixels_data()
{
    QTest::addColumn<float>("twips");
    QTest::addColumn<float>("perPixel");
    QTest::addColumn<int>("pixels");

    QTest::newRow("client width at 96 dpi") << 15390.0f << 15.0f << 1026;
    QTest::newRow("client width at 120 dpi") << 15390.0f << 12.0f << 1282; // 1282.5: ties to even
    QTest::newRow("tie rounds down to even") << 22.5f << 15.0f << 2;     // 1.5 -> 2
    QTest::newRow("tie rounds up to even") << 37.5f << 15.0f << 2;       // 2.5 -> 2
    QTest::newRow("one twip") << 1.0f << 15.0f << 0;
    QTest::newRow("negative") << -45.0f << 15.0f << -3;
    QTest::newRow("largest coordinate") << 32767.0f * 15.0f << 15.0f << rt::maxPixels;
    QTest::newRow("smallest coordinate") << -32767.0f * 15.0f << 15.0f << -rt::maxPixels;
}

void ConversionTest::toPixels()
{
    QFETCH(float, twips);
    QFETCH(float, perPixel);
    QFETCH(int, pixels);
    QCOMPARE(rt::toPixels(rt::Twips(twips), perPixel), pixels);
    // Whole pixels go back to the twips they came from when the factor is whole.
    if (perPixel == 15.0f)
        QCOMPARE(rt::toTwips(pixels, perPixel).value(), float(pixels) * perPixel);
}

void ConversionTest::noPixelCount_data()
{
    QTest::addColumn<float>("twips");
    QTest::addColumn<float>("perPixel");

    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float infinity = std::numeric_limits<float>::infinity();
    QTest::newRow("one past the largest") << 32768.0f * 15.0f << 15.0f;
    QTest::newRow("one past the smallest") << -32768.0f * 15.0f << 15.0f;
    QTest::newRow("window at Xft.dpi 1000000000") << 15390.0f << float(1440.0 / 1.0e9);
    QTest::newRow("factor of zero") << 15390.0f << 0.0f;
    QTest::newRow("zero over zero") << 0.0f << 0.0f;
    QTest::newRow("nan twips") << nan << 15.0f;
    QTest::newRow("nan factor") << 15390.0f << nan;
    QTest::newRow("infinite twips") << infinity << 15.0f;
    QTest::newRow("largest float") << std::numeric_limits<float>::max() << 1.0f;
}

// Out of range is an error the program reports, never a value cut silently
// (nor a float-to-int conversion that is undefined behaviour).
void ConversionTest::noPixelCount()
{
    QFETCH(float, twips);
    QFETCH(float, perPixel);
    QVERIFY_THROWS_EXCEPTION(rt::RuntimeError, rt::toPixels(rt::Twips(twips), perPixel));
}

void ConversionTest::factorFromDpi_data()
{
    QTest::addColumn<double>("dpi");
    QTest::addColumn<float>("perPixel");

    QTest::newRow("96") << 96.0 << 15.0f;
    QTest::newRow("120") << 120.0 << 12.0f;
    QTest::newRow("144") << 144.0 << 10.0f;
    QTest::newRow("168") << 168.0 << float(1440.0 / 168.0);
    QTest::newRow("192") << 192.0 << 7.5f;
    QTest::newRow("72") << 72.0 << 20.0f;
}

void ConversionTest::factorFromDpi()
{
    QFETCH(double, dpi);
    QFETCH(float, perPixel);
    QCOMPARE(rt::twipsPerPixel(dpi), perPixel);
}

void ConversionTest::noFactor_data()
{
    QTest::addColumn<double>("dpi");

    QTest::newRow("zero") << 0.0;
    QTest::newRow("negative") << -96.0;
    QTest::newRow("nan") << std::numeric_limits<double>::quiet_NaN();
    QTest::newRow("infinity") << std::numeric_limits<double>::infinity();
    QTest::newRow("so large the factor is zero") << std::numeric_limits<double>::max();
}

void ConversionTest::noFactor()
{
    QFETCH(double, dpi);
    QVERIFY_THROWS_EXCEPTION(rt::RuntimeError, rt::twipsPerPixel(dpi));
}

QTEST_APPLESS_MAIN(ConversionTest)

#include "tst_conversion.moc"
