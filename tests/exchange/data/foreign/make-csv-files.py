#!/usr/bin/python3
# Writes the CSV files of the programs users come from, as those programs
# export them: each file with the program's full heading row in its own
# order, its quoting, its separator and its encoding (Google Contacts in its
# current UTF-8 form and its older UTF-16 one, Thunderbird in code page 936
# with a comma after every line, Outlook with English headings in its ANSI
# code page and en-US dates, Outlook with Chinese headings in code page 936,
# a spreadsheet's ";" file with day-first dates and its tab-separated
# "Unicode text"), with a few rows of our own making. Python's csv module
# writes every file.
#
# Beside them, csv-expectations.json tells tests/exchange/tst_csvforeign.cpp
# what each file holds: per row, its line, the key it is stored under (a
# contact's name, a subject), the headings of its columns that hold a value
# and every value the file holds, as the account stores it (a date as
# "yyyy-MM-dd HH:mm:ss", yes/no as 1/0, ...).
# Run it from anywhere: ./make-csv-files.py
import csv
import io
import json
import os

HERE = os.path.dirname(os.path.abspath(__file__))

# How a column's values are stored: "text" as they are (the default),
# "none" for nothing of their own (a type column, a time that goes with its
# date, a part of a birthday given in its year column's expectation).
NONE = "none"


def day(y, m, d, hh=0, mm=0, ss=0):
    return "%04d-%02d-%02d %02d:%02d:%02d" % (y, m, d, hh, mm, ss)


def write(name, kind, heading, rows, encoding, delimiter=",", quoting=csv.QUOTE_MINIMAL, trailing_comma=False,
          expectations=None):
    """rows: (key, cells, stored) with cells by heading and stored the
    values as stored, by heading, for the cells that are not plain text
    (None: the cell stores nothing of its own)."""
    buf = io.StringIO(newline="")
    w = csv.writer(buf, delimiter=delimiter, quoting=quoting, lineterminator="\r\n")

    def row_line(values):
        if trailing_comma:
            values = values + [""]
        w.writerow(values)

    row_line(heading)
    out = []
    for key, cells, stored in rows:
        line = buf.getvalue().count("\n") + 1
        row_line([cells.get(h, "") for h in heading])
        values, held = [], []
        for h in heading:
            cell = cells.get(h, "")
            if not cell.strip() or cell == "0/0/00":
                continue
            held.append(h)
            value = stored.get(h, cell)
            if value is None:
                continue
            # Google writes several values of a cell apart by " ::: ".
            for part in (value.split(" ::: ") if isinstance(value, str) else [value]):
                values.append([h, part])
        out.append({"line": line, "key": key, "held": held, "values": values})
    data = buf.getvalue().encode(encoding)
    if encoding == "utf-16":  # Python writes the mark of its own byte order
        data = "\ufeff".encode("utf-16-le") + buf.getvalue().encode("utf-16-le")
    with open(os.path.join(HERE, name), "wb") as f:
        f.write(data)
    expectations[name] = {"kind": kind, "rows": out}


def google_current(expect):
    heading = ("First Name,Middle Name,Last Name,Phonetic First Name,Phonetic Middle Name,Phonetic Last Name,"
               "Name Prefix,Name Suffix,Nickname,File As,Organization Name,Organization Title,Organization Department,"
               "Birthday,Notes,Photo,Labels,E-mail 1 - Label,E-mail 1 - Value,E-mail 2 - Label,E-mail 2 - Value,"
               "Phone 1 - Label,Phone 1 - Value,Phone 2 - Label,Phone 2 - Value,Phone 3 - Label,Phone 3 - Value,"
               "Address 1 - Label,Address 1 - Formatted,Address 1 - Street,Address 1 - City,Address 1 - PO Box,"
               "Address 1 - Region,Address 1 - Postal Code,Address 1 - Country,Address 1 - Extended Address,"
               "Website 1 - Label,Website 1 - Value").split(",")
    types = {h: None for h in heading if h.endswith(" - Label")}
    rows = [
        ("John Smith", {
            "First Name": "John", "Last Name": "Smith", "Nickname": "Johnny", "Organization Name": "Acme Corp",
            "Organization Title": "Engineer", "Organization Department": "R&D", "Birthday": "1980-03-04",
            "Notes": "Met at the fair, 2019\nLikes tea", "Labels": "* myContacts",
            "E-mail 1 - Label": "* Work", "E-mail 1 - Value": "john@acme.example",
            "E-mail 2 - Label": "Home", "E-mail 2 - Value": "john.smith@mail.example",
            "Phone 1 - Label": "Mobile", "Phone 1 - Value": "+1 555-0100",
            "Phone 2 - Label": "Work", "Phone 2 - Value": "+1 555-0101",
            "Phone 3 - Label": "Home", "Phone 3 - Value": "+1 555-0102",
            "Address 1 - Label": "Home", "Address 1 - Formatted": "12 Elm St\nSpringfield, IL 62704\nUS",
            "Address 1 - Street": "12 Elm St", "Address 1 - City": "Springfield", "Address 1 - Region": "IL",
            "Address 1 - Postal Code": "62704", "Address 1 - Country": "US",
            "Website 1 - Label": "Profile", "Website 1 - Value": "https://john.example"},
         dict(types, **{"Birthday": day(1980, 3, 4)})),
        ("欧阳修", {
            "First Name": "修", "Last Name": "欧阳", "Labels": "* myContacts",
            "E-mail 1 - Label": "Other", "E-mail 1 - Value": "ouyang@example.cn",
            "Phone 1 - Label": "Mobile", "Phone 1 - Value": "13800000001 ::: 13800000002",
            "Phone 2 - Label": "Work Fax", "Phone 2 - Value": "010-88880000"},
         dict(types)),
        ("诸葛亮", {
            "First Name": "亮", "Last Name": "诸葛", "Birthday": "1981-07-23", "Labels": "* myContacts",
            "Phone 1 - Label": "Main", "Phone 1 - Value": "028-12345678"},
         dict(types, **{"Birthday": day(1981, 7, 23)})),
    ]
    write("google-contacts.csv", "人脉", heading, rows, "utf-8", expectations=expect)


def google_older(expect):
    heading = ("Name,Given Name,Additional Name,Family Name,Yomi Name,Given Name Yomi,Additional Name Yomi,"
               "Family Name Yomi,Name Prefix,Name Suffix,Initials,Nickname,Short Name,Maiden Name,Birthday,Gender,"
               "Location,Billing Information,Directory Server,Mileage,Occupation,Hobby,Sensitivity,Priority,Subject,"
               "Notes,Language,Photo,Group Membership,E-mail 1 - Type,E-mail 1 - Value,E-mail 2 - Type,"
               "E-mail 2 - Value,Phone 1 - Type,Phone 1 - Value,Phone 2 - Type,Phone 2 - Value,Address 1 - Type,"
               "Address 1 - Formatted,Address 1 - Street,Address 1 - City,Address 1 - PO Box,Address 1 - Region,"
               "Address 1 - Postal Code,Address 1 - Country,Address 1 - Extended Address,Organization 1 - Type,"
               "Organization 1 - Name,Organization 1 - Yomi Name,Organization 1 - Title,Organization 1 - Department,"
               "Organization 1 - Symbol,Organization 1 - Location,Organization 1 - Job Description,Website 1 - Type,"
               "Website 1 - Value").split(",")
    types = {h: None for h in heading if h.endswith(" - Type")}
    rows = [
        ("司马相如", {
            "Name": "司马相如", "Given Name": "相如", "Family Name": "司马", "Birthday": "1979-11-02",
            "Gender": "male", "Hobby": "琴", "Notes": "凤求凰", "Group Membership": "* My Contacts ::: 朋友",
            "E-mail 1 - Type": "* Home", "E-mail 1 - Value": "sima@example.cn",
            "Phone 1 - Type": "Mobile", "Phone 1 - Value": "13900000011",
            "Phone 2 - Type": "Home", "Phone 2 - Value": "028-66660000",
            "Address 1 - Type": "Home", "Address 1 - Formatted": "成都市琴台路1号", "Address 1 - City": "成都",
            "Organization 1 - Name": "汉宫", "Organization 1 - Title": "郎官", "Organization 1 - Department": "文学",
            "Website 1 - Type": "Home Page", "Website 1 - Value": "http://sima.example"},
         dict(types, **{"Birthday": day(1979, 11, 2), "Gender": "男"})),
        ("Mary Major", {
            "Name": "Mary Major", "Given Name": "Mary", "Family Name": "Major", "Group Membership": "* My Contacts",
            "E-mail 1 - Type": "* Work", "E-mail 1 - Value": "mary@example.com",
            "E-mail 2 - Type": "Home", "E-mail 2 - Value": "mary.major@example.net",
            "Phone 1 - Type": "Work", "Phone 1 - Value": "555-0142"},
         dict(types)),
    ]
    # The older export is UTF-16 with its mark.
    write("google-contacts-older.csv", "人脉", heading, rows, "utf-16", expectations=expect)


def thunderbird(expect):
    heading = ("First Name,Last Name,Display Name,Nickname,Primary Email,Secondary Email,Screen Name,Work Phone,"
               "Home Phone,Fax Number,Pager Number,Mobile Number,Home Address,Home Address 2,Home City,Home State,"
               "Home ZipCode,Home Country,Work Address,Work Address 2,Work City,Work State,Work ZipCode,Work Country,"
               "Job Title,Department,Organization,Web Page 1,Web Page 2,Birth Year,Birth Month,Birth Day,Custom 1,"
               "Custom 2,Custom 3,Custom 4,Notes").split(",")
    rows = [
        ("欧阳修", {
            "First Name": "修", "Last Name": "欧阳", "Display Name": "欧阳修", "Nickname": "醉翁",
            "Primary Email": "ouyang@example.cn", "Secondary Email": "xiu@example.cn", "Work Phone": "0550-1111",
            "Home Phone": "0550-2222", "Fax Number": "0550-3333", "Mobile Number": "13800000003",
            "Home Address": "滁州路1号", "Home City": "滁州", "Home State": "安徽", "Home ZipCode": "239000",
            "Home Country": "中国", "Job Title": "太守", "Organization": "滁州府", "Web Page 1": "http://zuiweng.example",
            "Birth Year": "1007", "Birth Month": "8", "Birth Day": "1", "Custom 1": "庐陵人",
            "Notes": "写《醉翁亭记》"},
         {"Birth Year": day(1007, 8, 1), "Birth Month": None, "Birth Day": None}),
        ("John Smith", {
            "First Name": "John", "Last Name": "Smith", "Display Name": "John Smith", "Primary Email": "john@example.com",
            "Work Phone": "555-0100", "Work Address": "1 Main St", "Work City": "Springfield",
            "Birth Year": "1980", "Birth Month": "12", "Birth Day": "21"},
         {"Birth Year": day(1980, 12, 21), "Birth Month": None, "Birth Day": None}),
    ]
    # Thunderbird writes a comma after every line's last field, in the
    # system's code page.
    write("thunderbird.csv", "人脉", heading, rows, "gbk", trailing_comma=True, expectations=expect)


OUTLOOK_CONTACTS_EN = [
    "Title", "First Name", "Middle Name", "Last Name", "Suffix", "Company", "Department", "Job Title",
    "Business Street", "Business Street 2", "Business Street 3", "Business City", "Business State",
    "Business Postal Code", "Business Country/Region", "Home Street", "Home Street 2", "Home Street 3", "Home City",
    "Home State", "Home Postal Code", "Home Country/Region", "Other Street", "Other Street 2", "Other Street 3",
    "Other City", "Other State", "Other Postal Code", "Other Country/Region", "Assistant's Phone", "Business Fax",
    "Business Phone", "Business Phone 2", "Callback", "Car Phone", "Company Main Phone", "Home Fax", "Home Phone",
    "Home Phone 2", "ISDN", "Mobile Phone", "Other Fax", "Other Phone", "Pager", "Primary Phone", "Radio Phone",
    "TTY/TDD Phone", "Telex", "Account", "Anniversary", "Assistant's Name", "Billing Information", "Birthday",
    "Business Address PO Box", "Categories", "Children", "Directory Server", "E-mail Address", "E-mail Type",
    "E-mail Display Name", "E-mail 2 Address", "E-mail 2 Type", "E-mail 2 Display Name", "E-mail 3 Address",
    "E-mail 3 Type", "E-mail 3 Display Name", "Gender", "Government ID Number", "Hobby", "Home Address PO Box",
    "Initials", "Internet Free Busy", "Keywords", "Language", "Location", "Manager's Name", "Mileage", "Notes",
    "Office Location", "Organizational ID Number", "Other Address PO Box", "Priority", "Private", "Profession",
    "Referred By", "Sensitivity", "Spouse", "User 1", "User 2", "User 3", "User 4", "Web Page"]

OUTLOOK_CONTACTS_ZH = [
    "称谓", "名", "中间名", "姓", "后缀", "公司", "部门", "职务", "商务地址 街道", "商务地址 街道 2", "商务地址 街道 3",
    "商务地址 市/县", "商务地址 省/市/自治区", "商务地址 邮政编码", "商务地址 国家/地区", "住宅地址 街道", "住宅地址 街道 2",
    "住宅地址 街道 3", "住宅地址 市/县", "住宅地址 省/市/自治区", "住宅地址 邮政编码", "住宅地址 国家/地区", "其他地址 街道",
    "其他地址 街道 2", "其他地址 街道 3", "其他地址 市/县", "其他地址 省/市/自治区", "其他地址 邮政编码", "其他地址 国家/地区",
    "助理的电话", "商务传真", "商务电话", "商务电话 2", "回电话", "车载电话", "公司代表线", "住宅传真", "住宅电话", "住宅电话 2",
    "ISDN", "移动电话", "其他传真", "其他电话", "寻呼机", "主要电话", "无线电话", "TTY/TDD 电话", "电报", "帐户", "纪念日",
    "助理的姓名", "记帐信息", "生日", "商务地址邮箱", "类别", "子女", "目录服务器", "电子邮件地址", "电子邮件类型",
    "电子邮件显示名称", "电子邮件 2 地址", "电子邮件 2 类型", "电子邮件 2 显示名称", "电子邮件 3 地址", "电子邮件 3 类型",
    "电子邮件 3 显示名称", "性别", "政府 ID 号码", "爱好", "住宅地址邮箱", "缩写", "Internet 忙闲", "关键词", "语言",
    "位置", "经理姓名", "里程", "附注", "办公地点", "组织 ID 号码", "其他地址邮箱", "优先级", "私有", "职业", "推荐人",
    "敏感度", "配偶", "用户 1", "用户 2", "用户 3", "用户 4", "网页"]


def outlook_contacts(expect):
    rows = [
        ("John Smith", {
            "First Name": "John", "Last Name": "Smith", "Company": "Contoso Ltd", "Department": "Sales",
            "Job Title": "Manager", "Business Street": "1 Main St", "Business City": "Redmond", "Business State": "WA",
            "Business Postal Code": "98052", "Business Country/Region": "United States", "Home Street": "5 Oak Ave",
            "Home City": "Seattle", "Home State": "WA", "Home Postal Code": "98101",
            "Home Country/Region": "United States", "Business Fax": "425-555-0199", "Business Phone": "425-555-0100",
            "Home Phone": "206-555-0101", "Mobile Phone": "206-555-0102", "Anniversary": "6/15/2005",
            "Birthday": "3/4/1980", "Categories": "Friends;Work", "E-mail Address": "john@contoso.example",
            "E-mail Type": "SMTP", "E-mail Display Name": "John Smith (john@contoso.example)",
            "E-mail 2 Address": "jsmith@mail.example", "E-mail 2 Type": "SMTP", "Gender": "Male", "Initials": "J.S.",
            "Notes": "Call after 5 pm, not before", "Priority": "Normal", "Private": "False", "Sensitivity": "Normal",
            "Spouse": "Jane Smith", "Children": "Tom", "User 1": "golf", "Web Page": "http://contoso.example"},
         {"Birthday": day(1980, 3, 4), "Anniversary": day(2005, 6, 15), "Gender": "男"}),
        ("Maria Garcia", {
            "First Name": "Maria", "Last Name": "Garcia", "Birthday": "0/0/00", "Anniversary": "0/0/00",
            "Gender": "Unspecified", "Mobile Phone": "555-0123", "Priority": "Normal", "Private": "False",
            "Sensitivity": "Normal"},
         {"Gender": None}),
    ]
    write("outlook-contacts-en.csv", "人脉", OUTLOOK_CONTACTS_EN, rows, "cp1252", quoting=csv.QUOTE_ALL,
          expectations=expect)
    rows = [
        ("司马相如", {
            "名": "相如", "姓": "司马", "公司": "墨舟科技", "部门": "市场部", "职务": "经理", "商务电话": "010-12345678",
            "商务传真": "010-12345679", "移动电话": "13900000001", "住宅地址 街道": "琴台路1号", "住宅地址 市/县": "成都",
            "住宅地址 省/市/自治区": "四川", "住宅地址 国家/地区": "中国", "生日": "1980/3/4", "纪念日": "0/0/00",
            "电子邮件地址": "sima@example.cn", "电子邮件类型": "SMTP", "性别": "男", "附注": "老朋友，常来往",
            "优先级": "普通", "私有": "假", "敏感度": "普通", "配偶": "卓文君", "网页": "http://sima.example"},
         {"生日": day(1980, 3, 4)}),
        ("诸葛亮", {
            "名": "亮", "姓": "诸葛", "移动电话": "13900000002", "性别": "未指定", "生日": "0/0/00",
            "优先级": "普通", "私有": "假", "敏感度": "普通"},
         {"性别": None}),
    ]
    write("outlook-contacts-zh.csv", "人脉", OUTLOOK_CONTACTS_ZH, rows, "gbk", quoting=csv.QUOTE_ALL,
          expectations=expect)


def outlook_calendar(expect):
    heading = ["Subject", "Start Date", "Start Time", "End Date", "End Time", "All day event", "Reminder on/off",
               "Reminder Date", "Reminder Time", "Meeting Organizer", "Required Attendees", "Optional Attendees",
               "Meeting Resources", "Billing Information", "Categories", "Description", "Location", "Mileage",
               "Priority", "Private", "Sensitivity", "Show time as"]
    times = {"Start Time": None, "End Time": None, "Reminder Time": None}
    rows = [
        ("Team meeting", {
            "Subject": "Team meeting", "Start Date": "12/21/2026", "Start Time": "2:00:00 PM", "End Date": "12/21/2026",
            "End Time": "3:00:00 PM", "All day event": "False", "Reminder on/off": "True", "Reminder Date": "12/21/2026",
            "Reminder Time": "1:45:00 PM", "Meeting Organizer": "John Smith", "Required Attendees": "Jane Doe;Bob Lee",
            "Categories": "Work", "Description": "Weekly sync", "Location": "Room 4", "Priority": "Normal",
            "Private": "False", "Sensitivity": "Normal", "Show time as": "2"},
         dict(times, **{"Start Date": day(2026, 12, 21, 14), "End Date": day(2026, 12, 21, 15),
                        "Reminder Date": day(2026, 12, 21, 13, 45), "All day event": "0", "Reminder on/off": "1",
                        "Priority": "1"})),
        ("Dentist", {
            "Subject": "Dentist", "Start Date": "1/5/2027", "Start Time": "9:30:00 AM", "End Date": "1/5/2027",
            "End Time": "10:00:00 AM", "All day event": "False", "Reminder on/off": "False", "Priority": "High",
            "Private": "True", "Sensitivity": "Private", "Show time as": "2"},
         dict(times, **{"Start Date": day(2027, 1, 5, 9, 30), "End Date": day(2027, 1, 5, 10), "All day event": "0",
                        "Reminder on/off": "0", "Priority": "0"})),
        ("Holiday", {
            "Subject": "Holiday", "Start Date": "12/25/2026", "Start Time": "12:00:00 AM", "End Date": "12/26/2026",
            "End Time": "12:00:00 AM", "All day event": "True", "Reminder on/off": "False", "Priority": "Low",
            "Private": "False", "Sensitivity": "Normal", "Show time as": "3"},
         dict(times, **{"Start Date": day(2026, 12, 25), "End Date": day(2026, 12, 26), "All day event": "1",
                        "Reminder on/off": "0", "Priority": "3"})),
    ]
    write("outlook-calendar-en.csv", "日程", heading, rows, "cp1252", quoting=csv.QUOTE_ALL, expectations=expect)
    heading = ["主题", "开始日期", "开始时间", "结束日期", "结束时间", "全天事件", "提醒开/关", "提醒日期", "提醒时间", "会议组织者",
               "必需的与会者", "可选的与会者", "会议资源", "记帐信息", "类别", "说明", "地点", "里程", "优先级", "私有", "敏感度",
               "忙闲状态"]
    times = {"开始时间": None, "结束时间": None, "提醒时间": None}
    rows = [
        ("周会", {
            "主题": "周会", "开始日期": "2026/12/21", "开始时间": "14:00:00", "结束日期": "2026/12/21", "结束时间": "15:00:00",
            "全天事件": "假", "提醒开/关": "真", "提醒日期": "2026/12/21", "提醒时间": "13:45:00", "会议组织者": "欧阳修",
            "类别": "工作", "说明": "每周例会", "地点": "三号会议室", "优先级": "普通", "私有": "假", "敏感度": "普通",
            "忙闲状态": "2"},
         dict(times, **{"开始日期": day(2026, 12, 21, 14), "结束日期": day(2026, 12, 21, 15),
                        "提醒日期": day(2026, 12, 21, 13, 45), "全天事件": "0", "提醒开/关": "1", "优先级": "1"})),
        ("元旦", {
            "主题": "元旦", "开始日期": "2027/1/1", "开始时间": "0:00:00", "结束日期": "2027/1/2", "结束时间": "0:00:00",
            "全天事件": "真", "提醒开/关": "假", "优先级": "高", "私有": "假", "敏感度": "普通", "忙闲状态": "3"},
         dict(times, **{"开始日期": day(2027, 1, 1), "结束日期": day(2027, 1, 2), "全天事件": "1", "提醒开/关": "0",
                        "优先级": "0"})),
    ]
    write("outlook-calendar-zh.csv", "日程", heading, rows, "gbk", quoting=csv.QUOTE_ALL, expectations=expect)


def outlook_tasks(expect):
    heading = ["Subject", "Start Date", "Due Date", "Reminder On/Off", "Reminder Date", "Reminder Time",
               "Date Completed", "% Complete", "Total Work", "Actual Work", "Billing Information", "Categories",
               "Companies", "Contacts", "Mileage", "Notes", "Priority", "Private", "Role", "Schedule+ Priority",
               "Sensitivity", "Status", "Requested By", "Team Task"]
    rows = [
        ("Write report", {
            "Subject": "Write report", "Start Date": "12/1/2026", "Due Date": "12/15/2026", "Reminder On/Off": "True",
            "Reminder Date": "12/14/2026", "Reminder Time": "9:00:00 AM", "Date Completed": "0/0/00",
            "% Complete": "50%", "Total Work": "0", "Actual Work": "0", "Categories": "Work",
            "Notes": "Draft first, then review", "Priority": "High", "Private": "False", "Sensitivity": "Normal",
            "Status": "In Progress", "Team Task": "False"},
         {"Start Date": day(2026, 12, 1), "Due Date": day(2026, 12, 15), "Reminder On/Off": "1",
          "Reminder Date": day(2026, 12, 14, 9), "Reminder Time": None, "% Complete": "50", "Priority": "0",
          "Status": "进行中"}),
        ("Call plumber", {
            "Subject": "Call plumber", "Start Date": "0/0/00", "Due Date": "0/0/00", "Reminder On/Off": "False",
            "Date Completed": "0/0/00", "% Complete": "0%", "Total Work": "0", "Actual Work": "0",
            "Priority": "Normal", "Private": "False", "Sensitivity": "Normal", "Status": "Not Started",
            "Team Task": "False"},
         {"Reminder On/Off": "0", "% Complete": "0", "Priority": "1", "Status": "未开始"}),
        ("Buy gifts", {
            "Subject": "Buy gifts", "Start Date": "12/20/2026", "Due Date": "0/0/00", "Reminder On/Off": "False",
            "% Complete": "0%", "Priority": "Low", "Private": "False", "Sensitivity": "Normal",
            "Status": "Waiting on someone else", "Team Task": "False"},
         {"Start Date": day(2026, 12, 20), "Reminder On/Off": "0", "% Complete": "0", "Priority": "3",
          "Status": "正等待"}),
    ]
    write("outlook-tasks-en.csv", "任务", heading, rows, "cp1252", quoting=csv.QUOTE_ALL, expectations=expect)
    heading = ["主题", "开始日期", "截止日期", "提醒开/关", "提醒日期", "提醒时间", "完成日期", "完成率", "总工作量", "实际工作量",
               "记帐信息", "类别", "公司", "联系人", "里程", "附注", "优先级", "私有", "角色", "Schedule+ 优先级", "敏感度", "状态",
               "请求者", "小组任务"]
    rows = [
        ("写年终总结", {
            "主题": "写年终总结", "开始日期": "2026/12/1", "截止日期": "2026/12/31", "提醒开/关": "真", "提醒日期": "2026/12/30",
            "提醒时间": "9:00:00", "完成率": "50%", "总工作量": "0", "实际工作量": "0", "类别": "工作", "附注": "先列提纲",
            "优先级": "高", "私有": "假", "敏感度": "普通", "状态": "进行中", "小组任务": "假"},
         {"开始日期": day(2026, 12, 1), "截止日期": day(2026, 12, 31), "提醒开/关": "1", "提醒日期": day(2026, 12, 30, 9),
          "提醒时间": None, "完成率": "50", "优先级": "0"}),
        ("买菜", {
            "主题": "买菜", "提醒开/关": "假", "完成率": "0%", "优先级": "低", "私有": "假", "敏感度": "普通", "状态": "未开始",
            "小组任务": "假"},
         {"提醒开/关": "0", "完成率": "0", "优先级": "3"}),
    ]
    write("outlook-tasks-zh.csv", "任务", heading, rows, "gbk", quoting=csv.QUOTE_ALL, expectations=expect)


def spreadsheets(expect):
    # A spreadsheet of a country that writes ";" between fields and the day
    # first (one day beyond 12 tells the file's order).
    heading = ["First Name", "Last Name", "E-mail Address", "Mobile Phone", "Birthday"]
    rows = [
        ("Anna Schmidt", {"First Name": "Anna", "Last Name": "Schmidt", "E-mail Address": "anna@example.de",
                          "Mobile Phone": "0170 1234567", "Birthday": "21/12/1980"},
         {"Birthday": day(1980, 12, 21)}),
        ("Jan Novak", {"First Name": "Jan", "Last Name": "Novak", "Mobile Phone": "0170 7654321",
                       "Birthday": "04/03/1985"},
         {"Birthday": day(1985, 3, 4)}),
    ]
    write("spreadsheet-semicolons.csv", "人脉", heading, rows, "cp1252", delimiter=";", expectations=expect)
    # "Unicode text": UTF-16 with its mark, tabs between the fields.
    heading = ["姓名", "移动电话", "电子邮件", "阳历生日", "备注"]
    rows = [
        ("上官婉儿", {"姓名": "上官婉儿", "移动电话": "13900000009", "电子邮件": "wan@example.cn", "阳历生日": "1990/5/6",
                    "备注": "含\t制表符的备注"},
         {"阳历生日": day(1990, 5, 6)}),
        ("东方朔", {"姓名": "东方朔", "移动电话": "13900000010"}, {}),
    ]
    write("spreadsheet-unicode.txt", "人脉", heading, rows, "utf-16", delimiter="\t", expectations=expect)


def main():
    expect = {}
    google_current(expect)
    google_older(expect)
    thunderbird(expect)
    outlook_contacts(expect)
    outlook_calendar(expect)
    outlook_tasks(expect)
    spreadsheets(expect)
    with open(os.path.join(HERE, "csv-expectations.json"), "w", encoding="utf-8") as f:
        json.dump(expect, f, ensure_ascii=False, indent=1, sort_keys=True)
        f.write("\n")


if __name__ == "__main__":
    main()
