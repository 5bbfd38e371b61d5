// The Qt window's drive list on recorded devices (umockdev): udev's news is
// read on the window's loop, and the list follows the drives while the drive
// page is shown.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QFontMetrics>
#include <QRadioButton>
#include <QTest>
#include <functional>
#include <memory>

#include "drive_testbed.h"
#include "qt_wizard_view.h"
#include "tfmainform.h"

namespace {

constexpr const char* teac_label = "USB floppy: TEAC FD-05PUB (sdb)";
constexpr const char* second_label = "USB floppy: Y-E DATA USB-FDU (sdc)";

// Lets the window's loop run until the condition holds (5 s at most).
bool wait_until(const std::function<bool()>& condition) {
    for (int waited = 0; waited < 5000; waited += 20) {
        if (condition()) {
            return true;
        }
        QTest::qWait(20);
    }
    return condition();
}

QStringList entries(const QComboBox& list) {
    QStringList texts;
    for (int i = 0; i < list.count(); ++i) {
        texts << list.itemText(i);
    }
    return texts;
}

TEST(QtDriveList, FollowsHotPluggingOnTheDrivePage) {
    ASSERT_TRUE(floppy_test::under_umockdev()) << "the test program must run under umockdev's preload library";
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    int argc = 1;
    char name[] = "test_qt_drive_list";
    char* argv[] = {name, nullptr};
    QApplication application(argc, argv);

    // The test bed first: the window's watch listens to it.
    floppy_test::DriveTestbed bed;
    bed.load("floppy-controller.umockdev");
    bed.load("usb-floppy-with-medium.umockdev");
    ::unsetenv("QUILLON_DRIVE_A");
    ::unsetenv("QUILLON_DRIVE_B");

    QtWizardView view;
    view.set_application_title(application_title_text());
    TFMainform form(view);
    view.window()->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(view.window()));
    auto* list = qobject_cast<QComboBox*>(view.widget(Control::CBDrive));
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(entries(*list), (QStringList{"A:", "B:", teac_label, "Image file..."}));
    EXPECT_EQ(list->currentText(), "A:");

    // Page 1: a drive plugged in now appears once the drive page is shown.
    bed.load("usb-floppy-without-medium.umockdev");
    bed.uevent(floppy_test::sys_empty_drive, "add");
    QTest::qWait(300);
    EXPECT_EQ(list->count(), 4);
    static_cast<QRadioButton*>(view.widget(Control::RBBUILD))->setChecked(true);
    form.BNextClick();
    ASSERT_EQ(form.Page, WizardPage::drive);
    EXPECT_EQ(entries(*list), (QStringList{"A:", "B:", teac_label, second_label, "Image file..."}));

    // On the drive page the list follows the drives at once, and the chosen
    // one stays chosen.
    list->setCurrentIndex(2);
    bed.uevent(floppy_test::sys_empty_drive, "remove");
    bed.remove(floppy_test::sys_empty_drive);
    EXPECT_TRUE(wait_until([&] { return list->count() == 4; })) << entries(*list).join("|").toStdString();
    EXPECT_EQ(list->currentText(), teac_label);
    const std::string sys_third =
        "/sys/devices/pci0000:00/0000:00:14.0/usb1/1-4/1-4:1.0/host9/target9:0:0/9:0:0:0/block/sdg";
    bed.add("P: /devices/pci0000:00/0000:00:14.0/usb1/1-4\nE: SUBSYSTEM=usb\nE: DEVTYPE=usb_device\n\n"
            "P: " + sys_third.substr(4) +
            "\nN: sdg\nE: DEVNAME=/dev/sdg\nE: DEVTYPE=disk\nE: SUBSYSTEM=block\nE: ID_BUS=usb\n"
            "E: ID_VENDOR=TEAC\nE: ID_MODEL=FD-05PUB\nE: ID_DRIVE_FLOPPY=1\nA: dev=8:96\nA: removable=1\nA: size=0\n");
    bed.uevent(sys_third, "add");
    EXPECT_TRUE(wait_until([&] { return list->count() == 5; })) << entries(*list).join("|").toStdString();
    EXPECT_EQ(list->itemText(3), "USB floppy: TEAC FD-05PUB (sdg)");
    EXPECT_EQ(list->currentText(), teac_label);

    // Wide enough for its longest entry, and within its panel.
    const QFontMetrics metrics(list->font());
    EXPECT_GE(list->width(), metrics.horizontalAdvance(teac_label));
    EXPECT_LE(list->geometry().right(), list->parentWidget()->width());
}

}  // namespace
