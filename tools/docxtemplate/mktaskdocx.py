#!/usr/bin/env python3
"""Writes resources/templates/task.docx, the template of the task's Word export.

A minimal WordprocessingML package: the heading "任务表" with a table of label
and value cells, then "任务分析" with a table of questions and answers. Each
placeholder "<#Name>" is one whole run, so the export replaces it in the XML.

Run by hand from the source folder after changing the layout:
    python3 tools/docxtemplate/mktaskdocx.py
"""
import os
import zipfile
from xml.sax.saxutils import escape

HERE = os.path.dirname(os.path.abspath(__file__))
TARGET = os.path.join(HERE, "..", "..", "resources", "templates", "task.docx")

W = "http://schemas.openxmlformats.org/wordprocessingml/2006/main"
FONT = '<w:rFonts w:ascii="SimSun" w:hAnsi="SimSun" w:eastAsia="SimSun"/>'
# Usable width of an A4 page with 2 cm margins, in twentieths of a point.
WIDTH = 9638


def run(text, bold=False, size=None):
    props = FONT + ("<w:b/>" if bold else "") + (f'<w:sz w:val="{size}"/>' if size else "")
    return f'<w:r><w:rPr>{props}</w:rPr><w:t xml:space="preserve">{escape(text)}</w:t></w:r>'


def para(*runs, align=None):
    ppr = f'<w:pPr><w:jc w:val="{align}"/></w:pPr>' if align else ""
    return f"<w:p>{ppr}{''.join(runs)}</w:p>"


def cell(width, content, span=1, shade=False):
    props = f'<w:tcW w:w="{width}" w:type="dxa"/>'
    if span > 1:
        props += f'<w:gridSpan w:val="{span}"/>'
    if shade:
        props += '<w:shd w:val="clear" w:color="auto" w:fill="F2F2F2"/>'
    return f"<w:tc><w:tcPr>{props}</w:tcPr>{content}</w:tc>"


def table(grid, rows):
    borders = "".join(f'<w:{side} w:val="single" w:sz="4" w:space="0" w:color="808080"/>'
                      for side in ("top", "left", "bottom", "right", "insideH", "insideV"))
    props = (f'<w:tblPr><w:tblW w:w="{sum(grid)}" w:type="dxa"/><w:tblBorders>{borders}</w:tblBorders>'
             '<w:tblLayout w:type="fixed"/></w:tblPr>')
    cols = "".join(f'<w:gridCol w:w="{w}"/>' for w in grid)
    return f"<w:tbl>{props}<w:tblGrid>{cols}</w:tblGrid>{''.join(rows)}</w:tbl>"


def placeholder(name):
    return para(run(f"<#{name}>"))


def task_table():
    label, value = 1600, WIDTH // 2 - 1600
    grid = [label, value, label, value]
    wide = value * 2 + label

    def pair(l1, n1, l2, n2):
        return ("<w:tr>" + cell(label, para(run(l1, bold=True)), shade=True) + cell(value, placeholder(n1)) +
                cell(label, para(run(l2, bold=True)), shade=True) + cell(value, placeholder(n2)) + "</w:tr>")

    def line(l1, n1):
        return ("<w:tr>" + cell(label, para(run(l1, bold=True)), shade=True) +
                cell(wide, placeholder(n1), span=3) + "</w:tr>")

    rows = [
        line("主    题：", "Title"),
        pair("开始时间：", "StartTime", "状    态：", "State"),
        pair("截止时间：", "EndTime", "完 成 率：", "Progress"),
        pair("环    境：", "Environment", "预计耗时：", "TimeConsuming"),
        pair("精力需求：", "Energy", "轻重缓急：", "Level"),
        pair("标    签：", "Lable", "类    型：", "Type"),
        line("委 派 人：", "Appoint"),
        line("行动备注：", "Memo"),
        line("附   件：", "File"),
        line("总   结：", "Summary"),
        line("完成时间：", "_EndTime"),
    ]
    return table(grid, rows)


def analysis_table():
    questions = [
        ("明确目标：", "Value1"),
        ("实现该目标，可以获得的快乐，或者减少的痛苦是？", "Value2"),
        ("实现目标的量化标准是？", "Value3"),
        ("实现目标意愿强度？", "Value4"),
        ("如何有效利用各种资源尽快实现该目标？", "Value5"),
        ("实现该目标，我需要采取哪些行动？", "Value6"),
    ]
    rows = []
    for question, name in questions:
        rows.append("<w:tr>" + cell(WIDTH, para(run(question, bold=True)), shade=True) + "</w:tr>")
        rows.append("<w:tr>" + cell(WIDTH, placeholder(name)) + "</w:tr>")
    return table([WIDTH], rows)


def document():
    body = (para(run("任务表", bold=True, size=36), align="center") + task_table() +
            para(run("")) +
            para(run("任务分析", bold=True, size=36), align="center") + analysis_table() +
            '<w:sectPr><w:pgSz w:w="11906" w:h="16838"/>'
            '<w:pgMar w:top="1134" w:right="1134" w:bottom="1134" w:left="1134" w:header="567" w:footer="567" w:gutter="0"/>'
            "</w:sectPr>")
    return ('<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\n'
            f'<w:document xmlns:w="{W}"><w:body>{body}</w:body></w:document>')


CONTENT_TYPES = """<?xml version="1.0" encoding="UTF-8" standalone="yes"?>
<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">
<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/>
<Default Extension="xml" ContentType="application/xml"/>
<Override PartName="/word/document.xml" ContentType="application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml"/>
<Override PartName="/word/styles.xml" ContentType="application/vnd.openxmlformats-officedocument.wordprocessingml.styles+xml"/>
<Override PartName="/docProps/core.xml" ContentType="application/vnd.openxmlformats-package.core-properties+xml"/>
</Types>"""

RELS = """<?xml version="1.0" encoding="UTF-8" standalone="yes"?>
<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">
<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument" Target="word/document.xml"/>
<Relationship Id="rId2" Type="http://schemas.openxmlformats.org/package/2006/relationships/metadata/core-properties" Target="docProps/core.xml"/>
</Relationships>"""

DOCUMENT_RELS = """<?xml version="1.0" encoding="UTF-8" standalone="yes"?>
<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">
<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/styles" Target="styles.xml"/>
</Relationships>"""

STYLES = f"""<?xml version="1.0" encoding="UTF-8" standalone="yes"?>
<w:styles xmlns:w="{W}">
<w:docDefaults><w:rPrDefault><w:rPr>{FONT}<w:sz w:val="21"/><w:lang w:val="en-US" w:eastAsia="zh-CN"/></w:rPr></w:rPrDefault>
<w:pPrDefault><w:pPr><w:spacing w:before="40" w:after="40"/></w:pPr></w:pPrDefault></w:docDefaults>
<w:style w:type="paragraph" w:default="1" w:styleId="Normal"><w:name w:val="Normal"/></w:style>
</w:styles>"""

CORE = """<?xml version="1.0" encoding="UTF-8" standalone="yes"?>
<cp:coreProperties xmlns:cp="http://schemas.openxmlformats.org/package/2006/metadata/core-properties" xmlns:dc="http://purl.org/dc/elements/1.1/">
<dc:title>任务表</dc:title>
</cp:coreProperties>"""


def main():
    # A fixed time stamp keeps the file the same from run to run.
    stamp = (2024, 1, 1, 0, 0, 0)
    parts = [
        ("[Content_Types].xml", CONTENT_TYPES),
        ("_rels/.rels", RELS),
        ("word/document.xml", document()),
        ("word/_rels/document.xml.rels", DOCUMENT_RELS),
        ("word/styles.xml", STYLES),
        ("docProps/core.xml", CORE),
    ]
    with zipfile.ZipFile(TARGET, "w", zipfile.ZIP_DEFLATED) as z:
        for name, text in parts:
            info = zipfile.ZipInfo(name, stamp)
            info.compress_type = zipfile.ZIP_DEFLATED
            z.writestr(info, text.encode("utf-8"))


if __name__ == "__main__":
    main()
