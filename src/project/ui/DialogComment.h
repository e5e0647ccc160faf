#pragma once
// "New Comment" / "Edit Comment": one map comment's text, position (latitude and longitude, or
// northing and easting of the map system), colours, transparency, font and size, with a preview
// and an address search. The dialog works on a copy: the comment changes only by OK, and the
// caller keeps the comment (adding a new one to the list and deleting a refused one is its part).
#include <QDialog>
#include <QString>
#include <cstdint>

#include "project/Comments.h"

class CCfg;
class CConfiguration;
class CEditLatLon;
class QCheckBox;
class QComboBox;
class QFontComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

// A push button showing a colour; a click offers a table of colours and "Custom...".
class CCommentColorButton;

class CDialogComment : public QDialog {
public:
    enum { IDD = 333 };
    // list: the application's comments (decides the caption); cfg and configuration as the
    // position display needs them.
    CDialogComment(CComment* comment, CComments* list, CCfg* cfg, CConfiguration* configuration,
                   QWidget* parent = nullptr);
    ~CDialogComment() override;

    void OnProjectionClicked();
    void OnFindAddress();
    void OnOK();
    // The comment as the controls show it now (the working copy after ReadControls).
    const CComment& Working() const { return m_work; }
    void SetColors(uint32_t text, uint32_t back);

    CEditLatLon* FirstEdit() const { return m_first; }
    CEditLatLon* SecondEdit() const { return m_second; }
    QLabel* FirstLabel() const { return m_firstLabel; }
    QLineEdit* TextEdit() const { return m_text; }
    QCheckBox* ProjectionBox() const { return m_projection; }
    QCheckBox* TransparentBox() const { return m_transparent; }
    QComboBox* SizeList() const { return m_size; }
    QFontComboBox* FontList() const { return m_font; }
    QWidget* Preview() const { return m_preview; }

    // Draws the preview into an image of the preview area's size.
    void PaintPreview(QPainter& painter, const QRect& area) const;

private:
    void FillControls();
    // Reads the controls into the working copy; false when the position cannot be read.
    bool ApplyControls();
    int SelectedSize() const;

    CComment* m_comment;
    CComment m_work;
    CCfg* m_cfg;
    CConfiguration* m_configuration;
    bool m_useProjection = false;
    int m_style = 0;
    CEditLatLon* m_first;
    CEditLatLon* m_second;
    // The position texts as FillControls wrote them: while they stand, the position is kept.
    QString m_shownFirst;
    QString m_shownSecond;
    QLabel* m_firstLabel;
    QLabel* m_secondLabel;
    QLineEdit* m_text;
    QCheckBox* m_projection;
    CCommentColorButton* m_textColor;
    CCommentColorButton* m_backColor;
    QCheckBox* m_transparent;
    QFontComboBox* m_font;
    QComboBox* m_size;
    QWidget* m_preview;
};
