<?xml version='1.0' encoding='utf-8'?>
<TS version="2.1" language="ru_RU">
<context>
    <name>Errors</name>
    <message>
        <source>cannot open display</source>
        <translation>не удаётся открыть дисплей</translation>
    </message>
    <message>
        <source>coordboard: error: %1</source>
        <translation>coordboard: ошибка: %1</translation>
    </message>
    <message>
        <source>cannot start: Qt has no platform plugin for "%1"</source>
        <translation>не удаётся запуститься: у Qt нет модуля платформы «%1»</translation>
    </message>
</context>
<context>
    <name>Report</name>
    <message>
        <source>twips per device pixel across the screen</source>
        <translation>твипов на пиксель устройства по горизонтали экрана</translation>
    </message>
    <message>
        <source>twips per device pixel down the screen</source>
        <translation>твипов на пиксель устройства по вертикали экрана</translation>
    </message>
    <message>
        <source>top of pic1 in the window's client area</source>
        <translation>верх pic1 в клиентской области окна</translation>
    </message>
    <message>
        <source>left of pic1 in the window's client area</source>
        <translation>левый край pic1 в клиентской области окна</translation>
    </message>
    <message>
        <source>top of pic2 in the client area of pic1, its container</source>
        <translation>верх pic2 в клиентской области pic1, своего контейнера</translation>
    </message>
    <message>
        <source>left of pic2 in the client area of pic1, its container</source>
        <translation>левый край pic2 в клиентской области pic1, своего контейнера</translation>
    </message>
    <message>
        <source>top of pic3 in the window's client area</source>
        <translation>верх pic3 в клиентской области окна</translation>
    </message>
    <message>
        <source>left of pic3 in the window's client area</source>
        <translation>левый край pic3 в клиентской области окна</translation>
    </message>
    <message>
        <source>top of pic4, which lies over pic3, in the window's client area</source>
        <translation>верх pic4, лежащего поверх pic3, в клиентской области окна</translation>
    </message>
    <message>
        <source>left of pic4, which lies over pic3, in the window's client area</source>
        <translation>левый край pic4, лежащего поверх pic3, в клиентской области окна</translation>
    </message>
    <message>
        <source>smallest outer height the window system keeps, frame included</source>
        <translation>наименьшая внешняя высота, которую оставляет оконная система, с рамкой</translation>
    </message>
    <message>
        <source>smallest outer width the window system keeps, frame included</source>
        <translation>наименьшая внешняя ширина, которую оставляет оконная система, с рамкой</translation>
    </message>
    <message>
        <source>height and width of the monitor measured, in device pixels</source>
        <translation>высота и ширина измеренного монитора в пикселях устройства</translation>
    </message>
</context>
<context>
    <name>ReportCopy</name>
    <message>
        <source>Copy report</source>
        <translation>Копировать отчёт</translation>
    </message>
    <message>
        <source>Copy as Markdown</source>
        <translation>Копировать как Markdown</translation>
    </message>
</context>
<context>
    <name>Usage</name>
    <message>
        <source>measure as the window does, print the report and exit; the
              board is not shown, but a window manager or compositor
              is asked with a small window of its own, which may show
              for a moment</source>
        <translation>измерить, как это делает окно, вывести отчёт и выйти; доска
              не показывается, но оконный менеджер или композитор
              опрашивается своим маленьким окном, которое может
              мелькнуть на миг</translation>
    </message>
    <message>
        <source>FORM after it: the form of the --print report, text (the
              default, with where each number comes from), markdown or
              json</source>
        <translation>за ним FORM: вид отчёта --print, text (по умолчанию, с
              источником каждого числа), markdown или json</translation>
    </message>
    <message>
        <source>print this text and exit</source>
        <translation>вывести этот текст и выйти</translation>
    </message>
    <message>
        <source>print the version and exit</source>
        <translation>вывести версию и выйти</translation>
    </message>
    <message>
        <source>option '%1' needs a value: text, markdown or json</source>
        <translation>параметру '%1' нужно значение: text, markdown или json</translation>
    </message>
    <message>
        <source>unknown report format '%1': text, markdown or json</source>
        <translation>неизвестный вид отчёта '%1': text, markdown или json</translation>
    </message>
    <message>
        <source>unexpected argument '%1'</source>
        <translation>лишний аргумент '%1'</translation>
    </message>
    <message>
        <source>unknown option '%1'</source>
        <translation>неизвестный параметр '%1'</translation>
    </message>
    <message>
        <source>option '%1' needs a value</source>
        <translation>параметру '%1' нужно значение</translation>
    </message>
    <message>
        <source>option '%1' needs a value after '='</source>
        <translation>параметру '%1' нужно значение после '='</translation>
    </message>
    <message>
        <source>option '%1' is for --print: the window's menu copies the report as text or Markdown</source>
        <translation>параметр '%1' только для --print: меню окна копирует отчёт текстом или в Markdown</translation>
    </message>
    <message>
        <source>Shows a window of picture boxes, buttons and labels placed in twips and reports
where they landed. Ctrl+C or the window's context menu copies the report.
</source>
        <translation>Показывает окно с рисунками, кнопками и надписями, размещёнными в твипах, и
сообщает, где они оказались. Ctrl+C или контекстное меню окна копирует отчёт.
</translation>
    </message>
    <message>
        <source>Options:</source>
        <translation>Параметры:</translation>
    </message>
    <message>
        <source>Toolkit options, passed on unchanged:</source>
        <translation>Параметры инструментария, передаются без изменений:</translation>
    </message>
    <message>
        <source>%1 (coordboard --help lists the options)</source>
        <translation>%1 (coordboard --help перечисляет параметры)</translation>
    </message>
</context>
</TS>