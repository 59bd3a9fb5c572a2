#include "runtime/Arithmetic.h"
#include "runtime/Errors.h"

#include <QTest>

#include <cmath>
#include <limits>

class ArithmeticTest : public QObject {
    Q_OBJECT

private slots:
    void numberText_data();
    void numberText();
    void integerText_data();
    void integerText();
    void wholeQuotient_data();
    void wholeQuotient();
    void invalidQuotient_data();
    void invalidQuotient();
};

void ArithmeticTest::numberText_data()
{
    QTest::addColumn<float>("value");
    QTest::addColumn<QString>("expected");

    QTest::newRow("zero") << 0.0f << "0";
    QTest::newRow("negative zero") << -0.0f << "0";
    QTest::newRow("factor at 96 dpi") << 15.0f << "15";
    QTest::newRow("position") << 3120.0f << "3120";
    QTest::newRow("negative whole") << -45.0f << "-45";
    QTest::newRow("factor at 108 dpi") << float(1440.0 / 108.0) << "13.333333";
    QTest::newRow("factor at 144 dpi") << 10.0f << "10";
    QTest::newRow("factor at 192 dpi") << 7.5f << "7.5";
    QTest::newRow("factor at 72 dpi") << 20.0f << "20";
    QTest::newRow("negative fraction") << -0.25f << "-0.25";
    QTest::newRow("small fraction") << 0.001f << "0.001";
    // The float nearest 3e10 is 30000001024: whole, so its exact digits.
    QTest::newRow("large whole, plain digits") << 3.0e10f << "30000001024";
    QTest::newRow("largest 32-bit screen in twips") << 16777216.0f << "16777216";
    QTest::newRow("nan") << std::numeric_limits<float>::quiet_NaN() << "NaN";
    QTest::newRow("infinity") << std::numeric_limits<float>::infinity() << "Infinity";
    QTest::newRow("minus infinity") << -std::numeric_limits<float>::infinity() << "-Infinity";
}

void ArithmeticTest::numberText()
{
    QFETCH(float, value);
    QFETCH(QString, expected);
    QCOMPARE(QString::fromStdString(rt::numberText(value)), expected);
}

void ArithmeticTest::integerText_data()
{
    QTest::addColumn<int>("value");
    QTest::addColumn<QString>("expected");
    QTest::newRow("zero") << 0 << "0";
    QTest::newRow("screen") << 1080 << "1080";
    QTest::newRow("negative") << -45 << "-45";
    QTest::newRow("min") << std::numeric_limits<int>::min() << "-2147483648";
}

void ArithmeticTest::integerText()
{
    QFETCH(int, value);
    QFETCH(QString, expected);
    QCOMPARE(QString::fromStdString(rt::numberText(std::int32_t(value))), expected);
}

void ArithmeticTest::wholeQuotient_data()
{
    QTest::addColumn<double>("numerator");
    QTest::addColumn<double>("denominator");
    QTest::addColumn<int>("expected");

    QTest::newRow("screen height at 96 dpi") << 600.0 * 15 << 15.0 << 600;
    QTest::newRow("screen width at 108 dpi") << 1920.0 * double(float(1440.0 / 108)) << double(float(1440.0 / 108)) << 1920;
    QTest::newRow("zero numerator") << 0.0 << 15.0 << 0;
    QTest::newRow("negative") << -45.0 << 1.0 << -45;
    QTest::newRow("tie to even, down") << 2.5 << 1.0 << 2;
    QTest::newRow("tie to even, up") << 3.5 << 1.0 << 4;
    QTest::newRow("negative tie to even") << -2.5 << 1.0 << -2;
    QTest::newRow("just below a tie") << 2.4999 << 1.0 << 2;
    QTest::newRow("largest") << 2147483647.0 << 1.0 << std::numeric_limits<int>::max();
    QTest::newRow("smallest") << -2147483648.0 << 1.0 << std::numeric_limits<int>::min();
    QTest::newRow("rounds into range") << 2147483647.4 << 1.0 << std::numeric_limits<int>::max();
}

void ArithmeticTest::wholeQuotient()
{
    QFETCH(double, numerator);
    QFETCH(double, denominator);
    QFETCH(int, expected);
    QCOMPARE(rt::wholeQuotient(numerator, denominator), expected);
}

void ArithmeticTest::invalidQuotient_data()
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    QTest::addColumn<double>("numerator");
    QTest::addColumn<double>("denominator");

    QTest::newRow("zero factor") << 9000.0 << 0.0;
    QTest::newRow("negative zero factor") << 9000.0 << -0.0;
    QTest::newRow("zero over zero") << 0.0 << 0.0;
    QTest::newRow("nan numerator") << nan << 15.0;
    QTest::newRow("nan denominator") << 9000.0 << nan;
    QTest::newRow("nan over zero") << nan << 0.0;
    QTest::newRow("infinite numerator") << inf << 15.0;
    QTest::newRow("infinity over infinity") << inf << inf;
    QTest::newRow("past 32 bits") << 2147483648.0 << 1.0;
    QTest::newRow("rounds past 32 bits") << 2147483647.5 << 1.0;
    QTest::newRow("below 32 bits") << -2147483649.0 << 1.0;
    QTest::newRow("tiny factor") << 9000.0 << 1e-30;
}

void ArithmeticTest::invalidQuotient()
{
    QFETCH(double, numerator);
    QFETCH(double, denominator);
    QVERIFY_THROWS_EXCEPTION(rt::ArithmeticError, rt::wholeQuotient(numerator, denominator));
}

QTEST_APPLESS_MAIN(ArithmeticTest)
#include "tst_arithmetic.moc"
