<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en" sourcelanguage="zh_CN">
<context>
    <name>TMain</name>
    <message>
        <source>批量提取SWF中的声音文件</source>
        <translation>Extract the Sounds of SWF Files</translation>
    </message>
    <message>
        <source>Flash SWF 文件中声音文件的批量提取程序</source>
        <translation>Batch sound extractor for Flash SWF files</translation>
    </message>
    <message>
        <source>请选择所提取的声音文件的存盘路径</source>
        <translation>Save the extracted sounds in:</translation>
    </message>
    <message>
        <source>选择SWF文件并提取其所含声音文件</source>
        <translation>Extract sounds from SWF files...</translation>
    </message>
    <message>
        <source>正在处理你所选择的SWF文件，请稍等片刻！</source>
        <translation>Extracting the sounds, please wait...</translation>
    </message>
    <message>
        <source>好了，我要退出这个小程序了！</source>
        <translation>Quit</translation>
    </message>
    <message>
        <source>请选择设置所提取的声音文件的存盘路径</source>
        <translation>Choose the folder for the extracted sounds</translation>
    </message>
    <message>
        <source>核心提取例程：Sonfex 开发组</source>
        <translation>Extraction core: the Sonfex developers</translation>
    </message>
    <message>
        <source>界面与批量处理：Sonfex 开发组</source>
        <translation>Window and batch: the Sonfex developers</translation>
    </message>
    <message>
        <source>本程序依据一篇介绍 SWF 文件格式中声音标签的技术文章编写。</source>
        <translation>Written from a technical article on the sound tags of the SWF file format.</translation>
    </message>
    <message>
        <source>选择SWF文件打开</source>
        <translation>Open SWF Files</translation>
    </message>
    <message>
        <source>Flash 5 SWF文件(*.SWF)|*.SWF</source>
        <translation>Flash 5 SWF files (*.SWF)|*.SWF</translation>
    </message>
    <message>
        <source>不是Flash SWF文件!</source>
        <translation> is not an uncompressed Flash SWF file.</translation>
    </message>
    <message>
        <source>呵呵，真的很方便，这么快就完成了！</source>
        <translation>Done! That was quick.</translation>
    </message>
    <message>
        <source>SWF文件声音提取程序提示</source>
        <translation>SWF Sound Extractor</translation>
    </message>
    <message>
        <source>这些影片中没有声音，没有写入文件。</source>
        <translation>These movies hold no sound: no file was written.</translation>
    </message>
    <message numerus="yes">
        <source>写入了 %n 个声音文件，在：</source>
        <translation>
            <numerusform>Wrote %n sound file into:</numerusform>
            <numerusform>Wrote %n sound files into:</numerusform>
        </translation>
    </message>
</context>
</TS>
