// The results viewer's "Write Geosoft Grid" on the real Occam2D run, and
// the topography mask dialog opened from the main window's Occam Utilities
// menu, with its messages. A picture of the dialog on its "Mask Model" tab
// goes into the build folder: screenshots/form_occam2d_mask_topo-<platform>
// .png ("offscreen" under ctest, "xcb" when run under xvfb-run with
// QT_QPA_PLATFORM=xcb).
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QTabWidget>
#include <QTimer>
#include <algorithm>

#include "gui/frame/form_main.h"
#include "gui/main_window/form_main_handlers.h"
#include "gui/occam/form_occam2d_mask_topo.h"
#include "gui/occam/form_occam_inversion.h"
#include "gui/occam/occam_results.h"
#include "gui/occam/state.h"
#include "gui_test_env.h"
#include "occam/formats/mesh_file.h"
#include "occam/state.h"
#include "occam/topo_mask.h"
#include "outside/services.h"

using occam::Form_occam2d_mask_topo;
using occam::Form_occam_inversion;

namespace {

using testenv::file_bytes;
using testenv::write_file;

// A hill along the whole mesh of the real run (node lines from -661.2 m to
// 2977.1 m): its ground 60 m below the top at the ends, at the top in the
// middle; 41 points, and a "short" record without elevation.
QString write_hill(const QString& dir) {
    QByteArray text = "Name,Station,Elevation\r\n";
    const double x0 = -700, x1 = 3000;
    for (int k = 0; k <= 40; ++k) {
        const double x = x0 + (x1 - x0) * k / 40.0;
        const double t = (x - (x0 + x1) / 2) / ((x1 - x0) / 2);
        text += "P" + QByteArray::number(k) + "," + QByteArray::number(x, 'f', 2) + "," +
                QByteArray::number(60 * (1 - t * t), 'f', 2) + "\r\n";
        if (k == 20) text += "gap,1835\r\n";
    }
    write_file(dir + "/hill.csv", text);
    return dir + "/hill.csv";
}

class OccamGrids : public testenv::ScriptedDialogs {
  protected:
    void TearDown() override {
        occam::reset_occam_gui_state();
        occam::reset_occam_state();
        ScriptedDialogs::TearDown();
    }
    Form_occam_inversion* open(const QString& startup) {
        script().file_answers.push_back(startup);
        occam::menu_occam2d_Click(nullptr);
        return occam::form_occam_inversion.data();
    }
};

}  // namespace

TEST_F(OccamGrids, WriteGeosoftGridOfTheShownIteration) {
    const QString dir = testenv::copy_fixture_folder("occam2d_run", "grids");
    Form_occam_inversion* f = open(dir + "/Startup");
    ASSERT_NE(f, nullptr);
    EXPECT_TRUE(f->Command_write_grid->isEnabled());
    // Down to 300 m: 1160 x 150 nodes of 2 m (the library's smoothing of the
    // default 2000 m takes minutes).
    f->Text_max_depth->setText("300");
    emit f->Text_max_depth->textEdited("300");

    script().message_answers.push_back(outside::vbOK);
    f->Command_write_grid->click();
    ASSERT_EQ(script().messages(), std::vector<QString>{"Grid file has been written"});
    QStringList files = QDir(dir + "/Pelorin").entryList(QDir::Files | QDir::Hidden);
    files.sort(Qt::CaseSensitive);
    EXPECT_EQ(files, QStringList({"ITER17.xyz", "ITER17_LogRes_smth.grd", "ITER17_data_fit.dat",
                                  "ITER17_logres.grd", "ITER17_res.grd", "ITER17_res_smth.grd"}));
    // The grid's size from its header; the data-fit table from Occam2D's
    // response of iteration 17 (47 sites, 17 frequencies).
    const QByteArray grid = file_bytes(dir + "/Pelorin/ITER17_res.grd");
    ASSERT_EQ(grid.size(), 512 + 4 * 1160 * 150);
    const QByteArray fit = file_bytes(dir + "/Pelorin/ITER17_data_fit.dat");
    EXPECT_EQ(fit.count("\r\n"), 1 + 47 * 17);
    EXPECT_TRUE(fit.startsWith("         X,        Freq,         Res,      ResMod,"));
    EXPECT_EQ(f->response_path, "RESP17.resp");
    EXPECT_TRUE(f->Command_write_grid->isEnabled());
    EXPECT_TRUE(f->status_panel[3]->text().isEmpty());

    // A file that cannot be replaced (a folder holds its name) is named, and
    // the closing message counts what was written; no success message.
    QFile::remove(dir + "/Pelorin/ITER17_LogRes_smth.grd");
    QDir().mkpath(dir + "/Pelorin/ITER17_LogRes_smth.grd");
    script().message_answers.push_back(outside::vbOK);
    f->Command_write_grid->click();
    ASSERT_EQ(script().messages().size(), 2u);
    const QString failed = script().messages()[1];
    EXPECT_TRUE(failed.startsWith("The grid " + QDir::cleanPath(dir) +
                                  "/Pelorin/ITER17_LogRes_smth.grd could not be written: "))
        << failed.toStdString();
    EXPECT_TRUE(
        failed.endsWith("5 of 6 files were written into " + QDir::cleanPath(dir) + "/Pelorin"))
        << failed.toStdString();

    // No iteration file for iteration 3: nothing is written.
    f->HScroll_iteration->setValue(3);
    script().message_answers.push_back(outside::vbOK);
    f->Command_write_grid->click();
    ASSERT_EQ(script().messages().size(), 3u);
    EXPECT_EQ(script().messages()[2],
              "No iteration is loaded in the viewer: the grids were not written");

    // Without the product folder: said so, nothing made.
    f->HScroll_iteration->setValue(17);
    QDir(dir + "/Pelorin").removeRecursively();
    script().message_answers.push_back(outside::vbOK);
    f->Command_write_grid->click();
    ASSERT_EQ(script().messages().size(), 4u);
    EXPECT_EQ(script().messages()[3], "The folder " + QDir::cleanPath(dir) +
                                          "/Pelorin does not exist: the grids of ITER17 were not "
                                          "written");
    EXPECT_FALSE(QFileInfo::exists(dir + "/Pelorin"));
}

TEST_F(OccamGrids, TopoMaskFromTheMenuMasksTheRealRun) {
    const QString dir = testenv::copy_fixture_folder("occam2d_run", "topo");
    const QString hill = write_hill(dir);
    // The viewer is open on the run; sites of that launch sit in the module
    // state, two of them made to share a node of the mesh.
    Form_occam_inversion* viewer = open(dir + "/Startup");
    ASSERT_NE(viewer, nullptr);
    occam::occam_sites.site_offsets = {1000.0f, 1000.5f};
    occam::occam_sites.site_count = 2;
    const int viewer_blocks = viewer->run().model.block_count();

    frame::Form_main form;
    main_window::connect_form_main_handlers(form);
    form.show();
    script().file_answers.push_back(dir + "/Occam2DModel");
    script().file_answers.push_back(hill);
    script().file_answers.push_back(dir + "/mesh_topo_mask.msh");
    script().message_answers = {outside::vbOK, outside::vbOK};
    QString title, shown_rows, count_text;
    QImage picture;
    bool saved_mask_matches = false;
    QTimer::singleShot(0, [&] {
        auto* d = qobject_cast<Form_occam2d_mask_topo*>(QApplication::activeModalWidget());
        if (!d) return;
        title = d->windowTitle();
        d->Command_select_occam_model_file->click();
        d->Tab_occam_files->setCurrentIndex(1);
        d->Command_select_data_location_file->click();
        d->Command_load_locations->click();
        count_text = d->Text_number_locations->text();
        d->Tab_occam_files->setCurrentIndex(2);
        d->Option_mask_display[1]->click();
        shown_rows = d->Text_mesh_mask->toPlainText();
        outside::pause_with_events(50);
        picture = d->grab().toImage();
        d->Command_save_mesh->click();
        saved_mask_matches = !d->mesh_mask().empty();
        d->Command_done->click();
    });
    form.menu_occam2d_topo_mask->trigger();

    EXPECT_EQ(title, "Mask Occam Model using Topo");
    EXPECT_EQ(count_text, "41");
    // The short record is counted; then the count of free blocks.
    const std::vector<QString> messages = script().messages();
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_TRUE(messages[0].startsWith("1 record(s) of " + hill + " had too few values"))
        << messages[0].toStdString();
    ASSERT_TRUE(messages[1].startsWith("Number of free parameters: ")) << messages[1].toStdString();
    const int free_blocks = messages[1].mid(27).toInt();
    EXPECT_GT(free_blocks, 3000);
    EXPECT_LT(free_blocks, 3752);
    // The view shows the top triangles of the 31 rows, masked: the ground
    // lies below the top everywhere but at the hill's crest, so the whole
    // first row is fixed; deeper rows are fixed at the low ends of the line
    // only, and the deepest is free.
    const QStringList rows = shown_rows.split("\n", Qt::SkipEmptyParts);
    ASSERT_EQ(rows.size(), 31);
    EXPECT_EQ(rows[0], QString(576, '0'));
    EXPECT_TRUE(std::any_of(rows.begin(), rows.end(), [](const QString& row) {
        return row.startsWith("0") && row.endsWith("0") && row.contains("?");
    }));
    EXPECT_EQ(rows.back(), QString(576, '?'));
    EXPECT_TRUE(saved_mask_matches);

    // The masked mesh beside the model reads back through a model naming it
    // with the count the dialog gave; the run and the viewer are unchanged.
    QByteArray model = file_bytes(dir + "/Occam2DModel");
    model.replace("Occam2DMesh", "mesh_topo_mask.msh");
    write_file(dir + "/MaskedModel", model);
    occam::MaskModel back;
    QString message;
    ASSERT_TRUE(occam::read_mask_model(dir + "/MaskedModel", back, message))
        << message.toStdString();
    EXPECT_EQ(back.model.free_parameter_count, free_blocks);
    EXPECT_EQ(viewer->run().model.block_count(), viewer_blocks);
    EXPECT_EQ(viewer->run().model.free_parameter_count, 3752);
    EXPECT_TRUE(viewer->section_note().isEmpty());

    ASSERT_FALSE(picture.isNull());
    EXPECT_TRUE(picture.save(testenv::screenshot_file("form_occam2d_mask_topo-" +
                                                      QGuiApplication::platformName() + ".png")));
}

// The real run's mesh reaches some 660 m beyond its first and last
// station. A ground falling a gentle 43 m along the 47 stations is held
// level beyond them: the padding on the low side is masked no deeper than
// the column of the last station, the padding on the high side not at all.
// A picture of the masked top triangles at the line's low end goes into the
// build folder: screenshots/topo_mask_padded_mesh-<platform>.png.
TEST_F(OccamGrids, TopoMaskHoldsTheGroundLevelOverThePadding) {
    const QString dir = testenv::copy_fixture_folder("occam2d_run", "topo_padded");
    const std::vector<double> offsets = {
        0.0,    63.3,   103.5,  166.8,  207.0,  247.2,  310.5,  350.7,  414.0,  454.2,
        500.4,  540.6,  603.9,  644.1,  707.4,  747.6,  810.9,  851.1,  914.4,  954.6,
        994.8,  1064.1, 1104.3, 1144.5, 1207.8, 1248.0, 1311.3, 1351.5, 1414.8, 1455.0,
        1501.2, 1541.4, 1604.7, 1644.9, 1708.2, 1748.4, 1811.7, 1852.0, 1915.3, 1955.5,
        1995.7, 2041.8, 2082.1, 2145.4, 2208.7, 2248.9, 2312.2};
    QByteArray topo = "Name,Station,Elevation\r\n";
    for (std::size_t k = 0; k < offsets.size(); ++k) {
        const double t = offsets[k] / offsets.back();
        topo += "S" + QByteArray::number(int(k)) + "," + QByteArray::number(offsets[k], 'f', 1) +
                "," + QByteArray::number(1210 - 43 * t * t, 'f', 2) + "\r\n";
    }
    write_file(dir + "/slope.csv", topo);

    Form_occam2d_mask_topo d;
    d.resize(1000, 700);
    d.show();
    script().file_answers = {dir + "/Occam2DModel", dir + "/slope.csv"};
    d.Command_select_occam_model_file->click();
    d.Tab_occam_files->setCurrentIndex(1);
    d.Command_select_data_location_file->click();
    d.Command_load_locations->click();
    ASSERT_EQ(d.point_count, 47);
    d.Tab_occam_files->setCurrentIndex(2);
    d.Option_mask_display[1]->click();
    ASSERT_EQ(d.Tab_occam_files->currentIndex(), 2);

    // The deepest masked row of each column in the view of the top
    // triangles.
    const QStringList rows = d.Text_mesh_mask->toPlainText().split("\n", Qt::SkipEmptyParts);
    const std::vector<double>& nodes = d.mask_model().mesh.node_positions;
    ASSERT_EQ(rows.size(), 31);
    ASSERT_EQ(nodes.size(), 577u);
    auto deepest = [&](int column) {
        int row = 0;
        for (int r = 0; r < rows.size(); ++r)
            if (rows[r][column - 1] == QLatin1Char('0')) row = r + 1;
        return row;
    };
    int first_station_column = 0, last_station_column = 0;
    for (int c = 1; c <= 576; ++c) {
        if (nodes[c - 1] <= offsets.front() && nodes[c] > offsets.front()) first_station_column = c;
        if (nodes[c - 1] < offsets.back() && nodes[c] >= offsets.back()) last_station_column = c;
    }
    ASSERT_GT(first_station_column, 1);
    ASSERT_LT(last_station_column, 576);
    EXPECT_GT(deepest(last_station_column), 1);
    for (int c = 1; c < first_station_column; ++c) EXPECT_EQ(deepest(c), 0) << c;
    for (int c = last_station_column + 1; c <= 576; ++c)
        EXPECT_LE(deepest(c), deepest(last_station_column)) << c;

    d.Text_mesh_mask->horizontalScrollBar()->setValue(
        d.Text_mesh_mask->horizontalScrollBar()->maximum());
    outside::pause_with_events(50);
    EXPECT_TRUE(d.grab().save(testenv::screenshot_file(QStringLiteral("topo_mask_padded_mesh-") +
                                                       QGuiApplication::platformName() +
                                                       QStringLiteral(".png"))));
}

TEST_F(OccamGrids, TopoMaskSaysWhatIsMissing) {
    const QString dir = testenv::copy_fixture_folder("occam2d_run", "topo_messages");
    const QString hill = write_hill(dir);
    Form_occam2d_mask_topo d;
    d.show();
    auto last_message = [&] {
        return script().messages().empty() ? QString() : script().messages().back();
    };

    // The mask tab needs a model, then a topography; each time the dialog
    // goes back to the files tab.
    script().message_answers.push_back(outside::vbOK);
    d.Tab_occam_files->setCurrentIndex(2);
    EXPECT_EQ(last_message(), "No model file has been specified");
    EXPECT_EQ(d.Tab_occam_files->currentIndex(), 0);
    script().file_answers.push_back(dir + "/Occam2DModel");
    d.Command_select_occam_model_file->click();
    EXPECT_EQ(d.Text_occam_model_file->text(), "Occam2DModel");
    EXPECT_TRUE(d.Text_model_file->toPlainText().startsWith("Format:           OCCAM2MTMOD_1.0"));
    script().message_answers.push_back(outside::vbOK);
    d.Tab_occam_files->setCurrentIndex(2);
    EXPECT_EQ(last_message(), "No topo has been defined");
    EXPECT_EQ(d.Tab_occam_files->currentIndex(), 0);

    // Loading: no file, then settings that are refused.
    script().message_answers.push_back(outside::vbOK);
    d.Command_load_locations->click();
    EXPECT_EQ(last_message(), "No data file has been specified");
    script().file_answers.push_back(hill);
    d.Command_select_data_location_file->click();
    EXPECT_EQ(d.Text_data_locations->text(), "hill.csv");
    EXPECT_TRUE(d.Text_data_file->toPlainText().startsWith("Name,Station,Elevation\nP0,"));
    d.Text_occam_topo_dtmpos->setText("x");
    script().message_answers.push_back(outside::vbOK);
    d.Command_load_locations->click();
    EXPECT_EQ(last_message(), "The elevation column location is not numeric");
    EXPECT_EQ(d.point_count, 0);
    d.Text_occam_topo_dtmpos->setText("3");
    script().message_answers.push_back(outside::vbOK);  // the short record
    d.Command_load_locations->click();
    EXPECT_EQ(d.point_count, 41);
    // Editing a reading setting drops the topography.
    d.Text_occam_topo_nstep->setText("2");
    emit d.Text_occam_topo_nstep->textEdited("2");
    EXPECT_EQ(d.point_count, 0);
    EXPECT_TRUE(d.Text_number_locations->text().isEmpty());
    d.Text_occam_topo_nstep->setText("1");
    script().message_answers.push_back(outside::vbOK);
    d.Command_load_locations->click();
    ASSERT_EQ(d.point_count, 41);

    // The mask view: top triangles unmasked, then masked; the left
    // triangles.
    d.Tab_occam_files->setCurrentIndex(2);
    EXPECT_EQ(d.Tab_occam_files->currentIndex(), 2);
    EXPECT_TRUE(d.Text_mesh_mask->toPlainText().startsWith(QString(576, '?') + "\n"));
    d.Option_mask_display[1]->click();
    EXPECT_TRUE(d.Text_mesh_mask->toPlainText().startsWith("0"));
    d.Option_triangle[1]->click();
    EXPECT_EQ(d.shown_triangle, 1);
    EXPECT_EQ(d.Text_mesh_mask->toPlainText().split("\n", Qt::SkipEmptyParts)[0],
              QString::fromStdString(d.mesh_mask()[0][1]));
    EXPECT_FALSE(d.Frame_mask_style->isVisible());

    // Saving: never over the run's own mesh; an earlier mask only when the
    // user says so.
    script().file_answers.push_back(dir + "/Occam2DMesh");
    script().message_answers.push_back(outside::vbOK);
    d.Command_save_mesh->click();
    EXPECT_TRUE(last_message().contains("is the mesh file of the model being masked"))
        << last_message().toStdString();
    const occam::formats::MeshFile before = d.mask_model().mesh;
    EXPECT_EQ(file_bytes(dir + "/Occam2DMesh"),
              file_bytes(testenv::data_path("occam2d_run/Occam2DMesh")));
    write_file(dir + "/old.msh", file_bytes(dir + "/Occam2DMesh"));
    script().file_answers.push_back(dir + "/old.msh");
    script().message_answers.push_back(outside::vbNo);
    d.Command_save_mesh->click();
    EXPECT_EQ(last_message(), "The specified file already exists. Overwrite?");
    EXPECT_EQ(file_bytes(dir + "/old.msh"), file_bytes(dir + "/Occam2DMesh"));
    script().file_answers.push_back(dir + "/old.msh");
    script().message_answers = {outside::vbYes, outside::vbOK};
    d.Command_save_mesh->click();
    EXPECT_TRUE(last_message().startsWith("Number of free parameters: "));
    EXPECT_NE(file_bytes(dir + "/old.msh"), file_bytes(dir + "/Occam2DMesh"));
}
