<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="zh_CN">
<context>
    <name>Texts</name>
    <message>
        <source>Type</source>
        <translation>类型</translation>
    </message>
    <message>
        <source>Server Version</source>
        <translation>服务器版本</translation>
    </message>
    <message>
        <source>Transcoding...</source>
        <translation>正在转码</translation>
    </message>
    <message>
        <source>Cannot open email app</source>
        <translation>无法打开邮件应用</translation>
    </message>
    <message>
        <source>Wrong password</source>
        <translation>密码错误</translation>
    </message>
    <message>
        <source>Sent Failed</source>
        <translation>发送失败</translation>
    </message>
    <message>
        <source>Delete failed</source>
        <translation>删除失败</translation>
    </message>
    <message>
        <source>Delete Success</source>
        <translation>删除成功</translation>
    </message>
</context>
</TS>
