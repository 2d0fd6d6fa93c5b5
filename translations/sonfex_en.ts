<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en" sourcelanguage="zh_CN">
<context>
    <name>CAboutDlg</name>
    <message>
        <source>关于 Sonfex</source>
        <translation>About Sonfex</translation>
    </message>
    <message>
        <source>确定</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>版权所有 (C) Sonfex 开发组</source>
        <translation>Copyright (C) the Sonfex developers</translation>
    </message>
    <message>
        <source>访问 Sonfex 主页</source>
        <translation>Visit the Sonfex home page</translation>
    </message>
    <message>
        <source>反馈与支持</source>
        <translation>Feedback and support</translation>
    </message>
</context>
<context>
    <name>CLinkStatic</name>
    <message>
        <source>操作系统内存或资源不足。</source>
        <translation>The operating system is out of memory or resources.</translation>
    </message>
    <message>
        <source>指定文件没找到。</source>
        <translation>The specified file was not found.</translation>
    </message>
    <message>
        <source>指定路径没找到。</source>
        <translation>The specified path was not found.</translation>
    </message>
    <message>
        <source>操作系统拒绝访问指定文件。</source>
        <translation>The operating system denied access to the specified file.</translation>
    </message>
    <message>
        <source>没有足够内存完成操作。</source>
        <translation>There was not enough memory to complete the operation.</translation>
    </message>
    <message>
        <source>.EXE 文件损坏(无 Win32 .EXE 或者 .EXE 文件镜像错误)。</source>
        <translation>The .EXE file is invalid (not a Win32 .EXE, or an error in the .EXE image).</translation>
    </message>
    <message>
        <source>发生共享冲突。</source>
        <translation>A sharing violation occurred.</translation>
    </message>
    <message>
        <source>文件名关联不正确或无效。</source>
        <translation>The file name association is incomplete or invalid.</translation>
    </message>
    <message>
        <source>因为超时，DDE 处理不能完成。</source>
        <translation>The DDE transaction could not be completed because the request timed out.</translation>
    </message>
    <message>
        <source>DDE 处理失败。</source>
        <translation>The DDE transaction failed.</translation>
    </message>
    <message>
        <source>DDE 处理不能完成，因为正有其它 DDE 处理在进行。</source>
        <translation>The DDE transaction could not be completed because other DDE transactions were being processed.</translation>
    </message>
    <message>
        <source>应用程序没被给出的
文件扩展名关联。</source>
        <translation>No application is associated with
the given file name extension.</translation>
    </message>
    <message>
        <source>没找到指定的动态链接库。</source>
        <translation>The specified dynamic-link library was not found.</translation>
    </message>
    <message>
        <source>发生未知错误 (%1).</source>
        <translation>An unknown error occurred (%1).</translation>
    </message>
    <message>
        <source>不能打开超链接：

</source>
        <translation>Cannot open the link:

</translation>
    </message>
</context>
<context>
    <name>CMergeDlg</name>
    <message>
        <source>序号</source>
        <translation>No.</translation>
    </message>
    <message>
        <source>文件</source>
        <translation>File</translation>
    </message>
    <message>
        <source>时间</source>
        <translation>Duration</translation>
    </message>
    <message>
        <source>速率</source>
        <translation>Rate</translation>
    </message>
    <message>
        <source>类型</source>
        <translation>Channels</translation>
    </message>
    <message>
        <source>比特</source>
        <translation>Bits</translation>
    </message>
    <message>
        <source>路径</source>
        <translation>Path</translation>
    </message>
    <message>
        <source>合并 mp3 文件到 &apos;%1&apos; 失败。</source>
        <translation>The MP3 files could not be merged into &apos;%1&apos;.</translation>
    </message>
    <message>
        <source>

读取 &apos;%1&apos; 时出错：%2</source>
        <translation>

Error reading &apos;%1&apos;: %2</translation>
    </message>
    <message>
        <source>合并 Mp3</source>
        <translation>Merge MP3 Files</translation>
    </message>
    <message>
        <source>合并(&amp;M)</source>
        <translation>&amp;Merge</translation>
    </message>
    <message>
        <source>重新载入(&amp;L)</source>
        <translation>Re&amp;load</translation>
    </message>
    <message>
        <source>移除(&amp;R)</source>
        <translation>&amp;Remove</translation>
    </message>
    <message>
        <source>上移(&amp;U)</source>
        <translation>&amp;Up</translation>
    </message>
    <message>
        <source>下移(&amp;D)</source>
        <translation>&amp;Down</translation>
    </message>
    <message>
        <source>关闭(&amp;C)</source>
        <translation>&amp;Close</translation>
    </message>
    <message>
        <source>Mp3 文件 (*.mp3)</source>
        <translation>MP3 files (*.mp3)</translation>
    </message>
    <message>
        <source>非法文件名。&apos;%1&apos; 已存在于 mp3 列表。</source>
        <translation>Choose another name: &apos;%1&apos; is one of the MP3 files in the list.</translation>
    </message>
    <message numerus="yes">
        <source>下面的文件无法读取，没有合并：
</source>
        <translation>
            <numerusform>This file could not be read and was left out:
</numerusform>
            <numerusform>These files could not be read and were left out:
</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>成功合并 %n mp3 文件到 &apos;%1&apos;。

%2你想打开它吗？</source>
        <translation>
            <numerusform>Merged %n MP3 file into &apos;%1&apos;.

%2Do you want to open it?</numerusform>
            <numerusform>Merged %n MP3 files into &apos;%1&apos;.

%2Do you want to open it?</numerusform>
        </translation>
    </message>
    <message>
        <source>&apos;%1&apos; 是空文件，不是 MP3 文件。</source>
        <translation>&apos;%1&apos; is empty: it is not an MP3 file.</translation>
    </message>
    <message>
        <source>&apos;%1&apos; 不是 MP3 文件：其中没有 MPEG 音频帧。</source>
        <translation>&apos;%1&apos; is not an MP3 file: it holds no MPEG audio frames.</translation>
    </message>
    <message>
        <source>&apos;%1&apos; 不是 MP3 文件：其 ID3v2 标签之后没有 MPEG 音频帧。</source>
        <translation>&apos;%1&apos; is not an MP3 file: no MPEG audio frames follow its ID3v2 tag.</translation>
    </message>
</context>
<context>
    <name>COptionsDlg</name>
    <message>
        <source>选项</source>
        <translation>Options</translation>
    </message>
    <message>
        <source>转换选项</source>
        <translation>Conversion</translation>
    </message>
    <message>
        <source>自动转换 wave 为 mp3(&amp;A)。</source>
        <translation>&amp;Automatically convert WAV files to MP3</translation>
    </message>
    <message>
        <source>确定</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>取消</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>转换为 mp3 后删除 wave 文件(&amp;D)。</source>
        <translation>&amp;Delete WAV files after converting to MP3</translation>
    </message>
    <message>
        <source>提取语音声音（Nellymoser、Speex、G.711）(&amp;S)</source>
        <translation>Extract &amp;speech (Nellymoser, Speex, G.711)</translation>
    </message>
    <message>
        <source>提取内嵌影片中的声音(&amp;E)</source>
        <translation>Extract the sounds of &amp;embedded movies</translation>
    </message>
    <message>
        <source>以 flac 代替 wave 保存（无损压缩）(&amp;F)</source>
        <translation>Save &amp;FLAC files instead of WAV (lossless)</translation>
    </message>
    <message>
        <source>提取选项</source>
        <translation>Extraction</translation>
    </message>
    <message>
        <source>声音流按时间轴对齐(&amp;T)</source>
        <translation>Keep sound streams in &amp;time with the frames</translation>
    </message>
    <message>
        <source>导出影片原声（混音）(&amp;M)</source>
        <translation>Export the movie&apos;s soundtrack (&amp;mixed)</translation>
    </message>
    <message>
        <source>按导出名称命名声音文件(&amp;N)</source>
        <translation>&amp;Name sound files by their export names</translation>
    </message>
</context>
<context>
    <name>CPreviewStrip</name>
    <message>
        <source>空格或 Esc 停止，点击波形跳到该处</source>
        <translation>Space or Esc stops; click the waveform to go there</translation>
    </message>
    <message>
        <source>正在读取波形...</source>
        <translation>Reading the waveform...</translation>
    </message>
    <message>
        <source>无法读取波形：%1</source>
        <translation>Cannot read the waveform: %1</translation>
    </message>
    <message>
        <source>正在读取波形... %1%</source>
        <translation>Reading the waveform... %1%</translation>
    </message>
    <message>
        <source>试听：%1    %2</source>
        <translation>Listening: %1    %2</translation>
    </message>
</context>
<context>
    <name>CProgressDlg</name>
    <message>
        <source>取消</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>正在取消...</source>
        <translation>Cancelling...</translation>
    </message>
    <message>
        <source>、</source>
        <translation>, </translation>
    </message>
</context>
<context>
    <name>CSonfexDlg</name>
    <message>
        <source>关闭</source>
        <translation>Close</translation>
    </message>
    <message>
        <source>最小化</source>
        <translation>Minimize</translation>
    </message>
    <message numerus="yes">
        <source>下面的文件夹无法读取，其中的 Swf 文件没有添加。

</source>
        <translation>
            <numerusform>This folder could not be read; the SWF files in it were not added.

</numerusform>
            <numerusform>These folders could not be read; the SWF files in them were not added.

</numerusform>
        </translation>
    </message>
    <message>
        <source>Flash 文件 (*.swf)</source>
        <translation>Flash movies (*.swf)</translation>
    </message>
    <message>
        <source>请选择一个文件夹：</source>
        <translation>Choose a folder:</translation>
    </message>
    <message>
        <source>搜索 Swf 文件...</source>
        <translation>Searching for SWF files...</translation>
    </message>
    <message>
        <source>添加文件中 %d 共 %d...</source>
        <translation>Adding file %d of %d...</translation>
    </message>
    <message numerus="yes">
        <source>下面的文件载入失败。

%1</source>
        <translation>
            <numerusform>This file could not be added.

%1</numerusform>
            <numerusform>These files could not be added.

%1</numerusform>
        </translation>
    </message>
    <message>
        <source>Mp3 文件 (*.mp3)</source>
        <translation>MP3 files (*.mp3)</translation>
    </message>
    <message>
        <source>复制文件失败。</source>
        <translation>The file could not be copied.</translation>
    </message>
    <message numerus="yes">
        <source>你确定删除选定的文件？</source>
        <translation>
            <numerusform>Are you sure you want to delete the selected file?</numerusform>
            <numerusform>Are you sure you want to delete the selected files?</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>下面的影片含有语音声音（Nellymoser、Speex、G.711），没有提取。
在“选项”中选中“提取语音声音（Nellymoser、Speex、G.711）”，
再转换一次即可提取。

</source>
        <translation>
            <numerusform>This movie holds speech sounds (Nellymoser, Speex, G.711), which were not extracted.
To extract them, check “Extract speech (Nellymoser, Speex, G.711)”
under Options and convert again.

</numerusform>
            <numerusform>These movies hold speech sounds (Nellymoser, Speex, G.711), which were not extracted.
To extract them, check “Extract speech (Nellymoser, Speex, G.711)”
under Options and convert again.

</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>下面的影片含有无法解码的声音格式，这些声音没有提取。

</source>
        <translation>
            <numerusform>This movie holds sounds in formats that cannot be decoded; those sounds were not extracted.

</numerusform>
            <numerusform>These movies hold sounds in formats that cannot be decoded; those sounds were not extracted.

</numerusform>
        </translation>
    </message>
    <message>
        <source>转换 Swf 文件中 %d 共 %d...</source>
        <translation>Converting movie %d of %d...</translation>
    </message>
    <message>
        <source>序号</source>
        <translation>No.</translation>
    </message>
    <message>
        <source>文件</source>
        <translation>File</translation>
    </message>
    <message>
        <source>状态</source>
        <translation>Status</translation>
    </message>
    <message>
        <source>版本</source>
        <translation>Ver.</translation>
    </message>
    <message>
        <source>尺寸</source>
        <translation>Dimensions</translation>
    </message>
    <message>
        <source>时间</source>
        <translation>Duration</translation>
    </message>
    <message>
        <source>速率</source>
        <translation>Rate</translation>
    </message>
    <message>
        <source>帧</source>
        <translation>Frames</translation>
    </message>
    <message>
        <source>路径</source>
        <translation>Path</translation>
    </message>
    <message>
        <source>格式</source>
        <translation>Format</translation>
    </message>
    <message>
        <source>类型</source>
        <translation>Channels</translation>
    </message>
    <message>
        <source>比特</source>
        <translation>Bits</translation>
    </message>
    <message numerus="yes">
        <source>%n 声音</source>
        <translation>
            <numerusform>%n sound</numerusform>
            <numerusform>%n sounds</numerusform>
        </translation>
    </message>
    <message>
        <source>失败</source>
        <translation>Failed</translation>
    </message>
    <message>
        <source>打开(&amp;O)</source>
        <translation>&amp;Open</translation>
    </message>
    <message>
        <source>移除(&amp;R)	Del</source>
        <translation>&amp;Remove	Del</translation>
    </message>
    <message>
        <source>移除全部(&amp;L)</source>
        <translation>Remove A&amp;ll</translation>
    </message>
    <message>
        <source>转换(&amp;C)</source>
        <translation>&amp;Convert</translation>
    </message>
    <message>
        <source>转换全部(&amp;V)</source>
        <translation>Con&amp;vert All</translation>
    </message>
    <message>
        <source>添加文件(&amp;A)...	Ctrl+O</source>
        <translation>&amp;Add Files...	Ctrl+O</translation>
    </message>
    <message>
        <source>添加文件夹(&amp;F)...</source>
        <translation>Add &amp;Folder...</translation>
    </message>
    <message>
        <source>打开 Swf 文件夹(&amp;S)...</source>
        <translation>Open &amp;SWF Folder...</translation>
    </message>
    <message>
        <source>删除(&amp;D)	Shift+Del</source>
        <translation>&amp;Delete	Shift+Del</translation>
    </message>
    <message>
        <source>保存为(&amp;A)...	Ctrl+S</source>
        <translation>Save &amp;As...	Ctrl+S</translation>
    </message>
    <message>
        <source>打开 Mp3 文件夹(&amp;F)...</source>
        <translation>Open Sound &amp;Folder...</translation>
    </message>
    <message>
        <source>合并 Mp3...</source>
        <translation>Merge MP3 Files...</translation>
    </message>
    <message>
        <source>转换为 Mp3(&amp;C)</source>
        <translation>&amp;Convert to MP3</translation>
    </message>
    <message>
        <source>转换全部 Wave 为 Mp3(&amp;W)</source>
        <translation>Convert All &amp;WAV Files to MP3</translation>
    </message>
    <message>
        <source>转换 wave 为 mp3 中 %d 共 %d...</source>
        <translation>Converting WAV file %d of %d to MP3...</translation>
    </message>
    <message numerus="yes">
        <source>转换下面 wave 文件为 mp3 时失败。

%1</source>
        <translation>
            <numerusform>This WAV file could not be converted to MP3.

%1</numerusform>
            <numerusform>These WAV files could not be converted to MP3.

%1</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>下面的声音没有保存。</source>
        <translation>
            <numerusform>This sound was not saved.</numerusform>
            <numerusform>These sounds were not saved.</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>下面的声音没有完整保存。</source>
        <translation>
            <numerusform>This sound was not saved in full.</numerusform>
            <numerusform>These sounds were not saved in full.</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>下面的声音没有转换为 mp3，保留为 wave 文件。</source>
        <translation>
            <numerusform>This sound was not converted to MP3; it stays a WAV file.</numerusform>
            <numerusform>These sounds were not converted to MP3; they stay WAV files.</numerusform>
        </translation>
    </message>
    <message>
        <source>有些声音没有照常保存。</source>
        <translation>Some sounds were not saved as usual.</translation>
    </message>
    <message numerus="yes">
        <source>下面的影片转换失败。

</source>
        <translation>
            <numerusform>This movie could not be converted.

</numerusform>
            <numerusform>These movies could not be converted.

</numerusform>
        </translation>
    </message>
    <message>
        <source>同名的 mp3 文件已存在，没有替换</source>
        <translation>an MP3 file of the same name already exists and was not replaced</translation>
    </message>
    <message>
        <source>搜索 Swf 文件... 文件夹：%1，影片：%2</source>
        <translation>Searching for SWF files... folders: %1, movies: %2</translation>
    </message>
    <message numerus="yes">
        <source>搜索 Swf 文件已取消，找到的 %n 个影片已列出。</source>
        <translation>
            <numerusform>The search was cancelled; the %n movie it had found was listed.</numerusform>
            <numerusform>The search was cancelled; the %n movies it had found were listed.</numerusform>
        </translation>
    </message>
    <message>
        <source>搜索 Swf 文件已取消，没有影片加入列表。</source>
        <translation>The search was cancelled; no movie was added to the list.</translation>
    </message>
    <message numerus="yes">
        <source>下面的影片含有内嵌影片，其中的声音没有提取。
在“选项”中选中“提取内嵌影片中的声音”，
再转换一次即可提取。

</source>
        <translation>
            <numerusform>This movie holds embedded movies, whose sounds were not extracted.
To extract them, check “Extract the sounds of embedded movies”
under Options and convert again.

</numerusform>
            <numerusform>These movies hold embedded movies, whose sounds were not extracted.
To extract them, check “Extract the sounds of embedded movies”
under Options and convert again.

</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>下面的影片中有内嵌影片无法读取，其中的声音没有提取。

</source>
        <translation>
            <numerusform>This movie holds embedded movies that could not be read; their sounds were not extracted.

</numerusform>
            <numerusform>These movies hold embedded movies that could not be read; their sounds were not extracted.

</numerusform>
        </translation>
    </message>
    <message>
        <source>%1：%2</source>
        <translation>%1: %2</translation>
    </message>
    <message>
        <source>二进制数据 %1 中的内嵌影片：%2</source>
        <translation>embedded movie in binary data %1: %2</translation>
    </message>
    <message>
        <source>试听(&amp;L)	Space</source>
        <translation>&amp;Listen	Space</translation>
    </message>
    <message>
        <source>没有找到音频输出设备，无法在窗口中试听。
双击这个声音，可以用桌面的播放器打开它。</source>
        <translation>No audio output was found: the sound cannot be played in the window.
Double-click it to open it in the desktop&apos;s player.</translation>
    </message>
    <message>
        <source>无法试听这个声音：

%1

%2</source>
        <translation>Cannot play this sound:

%1

%2</translation>
    </message>
    <message numerus="yes">
        <source>……以及另外 %n 个文件</source>
        <translation>
            <numerusform>…and %n more file</numerusform>
            <numerusform>…and %n more files</numerusform>
        </translation>
    </message>
    <message>
        <source>Sonfex 正在处理文件。要取消并关闭窗口吗？

正在处理的文件会先处理完。</source>
        <translation>Sonfex is still at work on its files. Cancel, and close the window?

The files in hand are finished first.</translation>
    </message>
    <message>
        <source>转换 Swf 文件中 %d 共 %d...</source>
        <comment>several movies in hand</comment>
        <translation>Converting movies %d of %d...</translation>
    </message>
    <message>
        <source>请先在上面的列表中选择一个已转换的影片。</source>
        <translation>Select a converted movie in the upper list first.</translation>
    </message>
    <message>
        <source>这个影片转换失败，没有可合并的 Mp3 文件：

%1

%2</source>
        <translation>This movie could not be converted: it has no MP3 files to merge.

%1

%2</translation>
    </message>
    <message numerus="yes">
        <source>没有可合并的：这个影片有 %n 个 Mp3 文件，合并至少要两个。</source>
        <translation>
            <numerusform>Nothing to merge: this movie has %n MP3 file, and merging takes at least two.</numerusform>
            <numerusform>Nothing to merge: this movie has %n MP3 files, and merging takes at least two.</numerusform>
        </translation>
    </message>
    <message>
        <source>转换 wave 为 mp3 中 %d 共 %d...</source>
        <comment>several files in hand</comment>
        <translation>Converting WAV files %d of %d to MP3...</translation>
    </message>
    <message numerus="yes">
        <source>下面的影片含有脚本（ActionScript），导出的原声是不运行脚本时的声音：
脚本开始、停止或改变的声音不在其中。

</source>
        <translation>
            <numerusform>The soundtrack of the movie below leaves out its scripts (ActionScript):
sounds the scripts start, stop or change are not in it.

</numerusform>
            <numerusform>The soundtracks of the movies below leave out their scripts (ActionScript):
sounds the scripts start, stop or change are not in them.

</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>另有 %n 个内嵌影片：%1</source>
        <translation>
            <numerusform>%n more embedded movie: %1</numerusform>
            <numerusform>%n more embedded movies: %1</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>下面的影片的二进制数据中含有音频文件，没有写入。
在“选项”中选中“提取内嵌影片中的声音”，
再转换一次即可写入。

</source>
        <translation>
            <numerusform>This movie holds audio files in its binary data, which were not written.
To write them, check “Extract the sounds of embedded movies”
under Options and convert again.

</numerusform>
            <numerusform>These movies hold audio files in their binary data, which were not written.
To write them, check “Extract the sounds of embedded movies”
under Options and convert again.

</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>下面的声音没有转换为 flac，保留为 wave 文件。</source>
        <translation>
            <numerusform>This sound was not converted to FLAC; it stays a WAV file.</numerusform>
            <numerusform>These sounds were not converted to FLAC; they stay WAV files.</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>CSoundPlayer</name>
    <message>
        <source>没有音频输出设备</source>
        <translation>there is no audio output</translation>
    </message>
    <message>
        <source>音频输出拒绝播放这个声音</source>
        <translation>the audio output refused to play this sound</translation>
    </message>
</context>
<context>
    <name>CWaveformCache</name>
    <message>
        <source>找不到这个文件</source>
        <translation>the file is not there</translation>
    </message>
</context>
<context>
    <name>DesktopOpen</name>
    <message>
        <source>无法打开 &apos;%1&apos;：它不存在。</source>
        <translation>Cannot open &apos;%1&apos;: it does not exist.</translation>
    </message>
    <message>
        <source>无法打开 &apos;%1&apos;：这个桌面上没有能打开它的程序。</source>
        <translation>Cannot open &apos;%1&apos;: nothing on this desktop opens it.</translation>
    </message>
</context>
<context>
    <name>DesktopShell</name>
    <message>
        <source>%1 意外终止。</source>
        <translation>%1 ended unexpectedly.</translation>
    </message>
    <message>
        <source>%1 以退出状态 %2 结束。</source>
        <translation>%1 ended with exit status %2.</translation>
    </message>
    <message>
        <source>在 PATH 中找不到 %1。</source>
        <translation>%1 was not found on PATH.</translation>
    </message>
    <message>
        <source>无法启动 %1。</source>
        <translation>%1 could not be started.</translation>
    </message>
    <message>
        <source>没有安装 %1。</source>
        <translation>%1 is not installed.</translation>
    </message>
</context>
<context>
    <name>Reason</name>
    <message>
        <source>没有那个文件或目录</source>
        <translation>No such file or directory</translation>
    </message>
    <message>
        <source>权限不够</source>
        <translation>Permission denied</translation>
    </message>
    <message>
        <source>不允许的操作</source>
        <translation>Operation not permitted</translation>
    </message>
    <message>
        <source>设备上没有空间</source>
        <translation>No space left on device</translation>
    </message>
    <message>
        <source>文件过大</source>
        <translation>File too large</translation>
    </message>
    <message>
        <source>只读文件系统</source>
        <translation>Read-only file system</translation>
    </message>
    <message>
        <source>超出磁盘限额</source>
        <translation>Disk quota exceeded</translation>
    </message>
    <message>
        <source>文件名过长</source>
        <translation>File name too long</translation>
    </message>
    <message>
        <source>符号连接的层数过多</source>
        <translation>Too many levels of symbolic links</translation>
    </message>
    <message>
        <source>不是目录</source>
        <translation>Not a directory</translation>
    </message>
    <message>
        <source>是一个目录</source>
        <translation>Is a directory</translation>
    </message>
    <message>
        <source>文件已存在</source>
        <translation>File exists</translation>
    </message>
    <message>
        <source>打开的文件过多</source>
        <translation>Too many open files</translation>
    </message>
    <message>
        <source>系统中打开的文件过多</source>
        <translation>Too many open files in system</translation>
    </message>
    <message>
        <source>无法分配内存</source>
        <translation>Cannot allocate memory</translation>
    </message>
    <message>
        <source>输入/输出错误</source>
        <translation>Input/output error</translation>
    </message>
    <message>
        <source>设备或资源忙</source>
        <translation>Device or resource busy</translation>
    </message>
    <message>
        <source>文本文件忙</source>
        <translation>Text file busy</translation>
    </message>
    <message numerus="yes">
        <source>%1 字节</source>
        <translation>
            <numerusform>%1 byte</numerusform>
            <numerusform>%1 bytes</numerusform>
        </translation>
    </message>
    <message>
        <source>文件夹</source>
        <translation>a folder</translation>
    </message>
    <message>
        <source>符号链接</source>
        <translation>a symbolic link</translation>
    </message>
    <message>
        <source>命名管道</source>
        <translation>a FIFO</translation>
    </message>
    <message>
        <source>字符设备</source>
        <translation>a character device</translation>
    </message>
    <message>
        <source>块设备</source>
        <translation>a block device</translation>
    </message>
    <message>
        <source>套接字</source>
        <translation>a socket</translation>
    </message>
    <message>
        <source>不是文件的东西</source>
        <translation>something that is not a file</translation>
    </message>
    <message>
        <source>无法打开：%1</source>
        <translation>cannot open: %1</translation>
    </message>
    <message>
        <source>不是普通文件（而是%1）</source>
        <translation>not a regular file (%1)</translation>
    </message>
    <message>
        <source>无法读取：%1</source>
        <translation>cannot read: %1</translation>
    </message>
    <message>
        <source>无法写入：%1</source>
        <translation>could not be written: %1</translation>
    </message>
    <message>
        <source>内存不足</source>
        <translation>out of memory</translation>
    </message>
    <message>
        <source>无法打开文件夹：%1</source>
        <translation>cannot open the folder: %1</translation>
    </message>
    <message>
        <source>无法读取文件夹：%1</source>
        <translation>cannot read the folder: %1</translation>
    </message>
    <message>
        <source>无法查看：%1</source>
        <translation>cannot look at it: %1</translation>
    </message>
    <message>
        <source>没有给出影片</source>
        <translation>no movie given</translation>
    </message>
    <message>
        <source>不是 SWF 影片</source>
        <translation>not a SWF movie</translation>
    </message>
    <message>
        <source>不是 SWF 影片：文件头给出的长度只有 %1</source>
        <translation>not a SWF movie: its header gives a length of %1</translation>
    </message>
    <message>
        <source>文件太短，容不下影片的文件头：只有 %1</source>
        <translation>too short for a movie header: %1</translation>
    </message>
    <message>
        <source>比文件头所说的短：文件有 %1，文件头说有 %2</source>
        <translation>shorter than its header says: the file holds %1, its header says %2</translation>
    </message>
    <message>
        <source>压缩数据已损坏：超过 4 GiB</source>
        <translation>damaged compressed stream: longer than 4 GiB</translation>
    </message>
    <message>
        <source>压缩数据已损坏：只解出 %1，文件头说有 %2</source>
        <translation>damaged compressed stream: it ends after %1 of the %2 its header says</translation>
    </message>
    <message>
        <source>压缩数据已损坏</source>
        <translation>damaged compressed stream</translation>
    </message>
    <message>
        <source>无法启动 zlib</source>
        <translation>cannot start zlib</translation>
    </message>
    <message>
        <source>压缩数据已损坏：文件在 LZMA 头中间结束</source>
        <translation>damaged compressed stream: the file ends inside its LZMA header</translation>
    </message>
    <message>
        <source>压缩数据已损坏：LZMA 属性无效</source>
        <translation>damaged compressed stream: its LZMA properties are not valid</translation>
    </message>
    <message>
        <source>无法启动 LZMA 解码器</source>
        <translation>cannot start the LZMA decoder</translation>
    </message>
    <message>
        <source>内存不足，无法解码影片</source>
        <translation>not enough memory to decode the movie</translation>
    </message>
    <message>
        <source>压缩数据已损坏：LZMA 数据有误</source>
        <translation>damaged compressed stream: the LZMA data is corrupt</translation>
    </message>
    <message>
        <source>内存不足，放不下它的 %1</source>
        <translation>not enough memory for its %1</translation>
    </message>
    <message>
        <source>没有读取：解压后有 %1，一个影片中的内嵌影片共可占用 %3，只剩下 %2</source>
        <translation>not read: its %1 uncompressed are more than the %2 left of the %3 the movies inside one movie may take</translation>
    </message>
    <message>
        <source>没有读取：它在影片中嵌套超过 %1 层</source>
        <translation>not read: it lies deeper than %1 movies inside movies</translation>
    </message>
    <message>
        <source>文件头已损坏：超出了读取文件头的 28 字节</source>
        <translation>damaged header: it does not fit in the 28 bytes a probe reads</translation>
    </message>
    <message>
        <source>文件头已损坏：超出了影片的末尾</source>
        <translation>damaged header: it runs past the end of the movie</translation>
    </message>
    <message>
        <source>读取时文件变短了</source>
        <translation>the file shrank while it was read</translation>
    </message>
    <message>
        <source>读取时文件被改动了</source>
        <translation>the file changed while it was read</translation>
    </message>
    <message>
        <source>比文件头所说的短：读取了文件现有的 %1，文件头说有 %2</source>
        <translation>shorter than its header says: read the %1 the file holds of the %2 its header says</translation>
    </message>
    <message>
        <source>压缩数据提前结束：读取了解出的 %1，文件头说有 %2</source>
        <translation>its compressed stream ends early: read the %1 it gave of the %2 its header says</translation>
    </message>
    <message>
        <source>WAV 文件不能超过 4 GiB，声音已截断</source>
        <translation>cut short: a WAV file cannot be larger than 4 GiB</translation>
    </message>
    <message>
        <source>无法载入 libavcodec</source>
        <translation>cannot load libavcodec</translation>
    </message>
    <message>
        <source>libavcodec 缺少 %1</source>
        <translation>libavcodec lacks %1</translation>
    </message>
    <message>
        <source>libavcodec 没有 %1 解码器</source>
        <translation>libavcodec has no %1 decoder</translation>
    </message>
    <message>
        <source>libavcodec 无法打开 %1 解码器</source>
        <translation>libavcodec cannot open its %1 decoder</translation>
    </message>
    <message>
        <source>%1 数据已损坏：%3 个采样帧中只解码出 %2 个</source>
        <translation>damaged %1 data: %2 of its %3 sample frames could be decoded</translation>
    </message>
    <message>
        <source>%1 数据已损坏：%3 个数据块中有 %2 个无法完整解码</source>
        <translation>damaged %1 data: %2 of its %3 blocks could not be decoded whole</translation>
    </message>
    <message>
        <source>文件太短，不是 WAV 文件</source>
        <translation>too short for a WAV file</translation>
    </message>
    <message>
        <source>不是 WAV 文件</source>
        <translation>not a WAV file</translation>
    </message>
    <message>
        <source>WAV 文件头不完整</source>
        <translation>the WAV header is cut short</translation>
    </message>
    <message>
        <source>第一个数据块是 %1，不是 &quot;fmt &quot;</source>
        <translation>the first chunk is %1, not &quot;fmt &quot;</translation>
    </message>
    <message>
        <source>格式块只有 %1 字节（PCM 需要 16 字节）</source>
        <translation>a format chunk of %1 bytes (PCM needs 16)</translation>
    </message>
    <message>
        <source>采样格式 %1 不是整数 PCM（格式 1）</source>
        <translation>sample format %1 is not integer PCM (format 1)</translation>
    </message>
    <message>
        <source>&quot;data&quot; 之前有一个 %1 数据块，无法读取</source>
        <translation>a %1 chunk stands before &quot;data&quot;, which this reader does not take</translation>
    </message>
    <message>
        <source>每个采样 %1 位（只接受 1 到 32 位）</source>
        <translation>%1 bits per sample (1 to 32 are taken)</translation>
    </message>
    <message>
        <source>采样率 %1 Hz（只接受 %2 到 %3 Hz）</source>
        <translation>a sample rate of %1 Hz (%2 to %3 Hz are taken)</translation>
    </message>
    <message>
        <source>%1 个声道（只接受 1 或 2 个）</source>
        <translation>%1 channels (1 or 2 are taken)</translation>
    </message>
    <message>
        <source>编码器不接受这种格式（%1 Hz）</source>
        <translation>the encoder does not take this format (%1 Hz)</translation>
    </message>
    <message>
        <source>无法读取 WAV 文件：%1</source>
        <translation>cannot read the WAV file: %1</translation>
    </message>
    <message>
        <source>无法读取 WAV 文件</source>
        <translation>cannot read the WAV file</translation>
    </message>
    <message>
        <source>编码器出错（%1）</source>
        <translation>the encoder failed (%1)</translation>
    </message>
    <message>
        <source>MP3 路径就是 WAV 文件本身</source>
        <translation>the MP3 path names the WAV file itself</translation>
    </message>
    <message>
        <source>这个名字已被占用</source>
        <translation>something already stands at that name</translation>
    </message>
    <message>
        <source>这个名字上是普通文件以外的东西</source>
        <translation>something other than a regular file stands at that name</translation>
    </message>
    <message>
        <source>比文件头所说的短：%1的压缩数据解不出文件头所说的 %2</source>
        <translation>shorter than its header says: %1 of compressed data cannot give the %2 its header says</translation>
    </message>
    <message>
        <source>内存不足，放不下它 %1的压缩数据</source>
        <translation>not enough memory for its %1 of compressed data</translation>
    </message>
    <message>
        <source>是空文件，不是 MP3 文件</source>
        <translation>empty, not an MP3 file</translation>
    </message>
    <message>
        <source>不是 MP3 文件：其中没有 MPEG 音频帧</source>
        <translation>not an MP3 file: it holds no MPEG audio frames</translation>
    </message>
    <message>
        <source>不是 MP3 文件：其 ID3v2 标签之后没有 MPEG 音频帧</source>
        <translation>not an MP3 file: no MPEG audio frames follow its ID3v2 tag</translation>
    </message>
    <message>
        <source>不是 WAV、MP3 或 FLAC 文件</source>
        <translation>not a WAV, MP3 or FLAC file</translation>
    </message>
    <message>
        <source>MPEG 音频已损坏，无法解码</source>
        <translation>damaged MPEG audio, which cannot be decoded</translation>
    </message>
    <message>
        <source>不是 FLAC 流</source>
        <translation>not a FLAC stream</translation>
    </message>
    <message>
        <source>这个 FLAC 流有 %1 个声道，采样率 %2 Hz，无法播放</source>
        <translation>a FLAC stream of %1 channels at %2 Hz, which cannot be played</translation>
    </message>
    <message>
        <source>FLAC 数据已损坏</source>
        <translation>damaged FLAC data</translation>
    </message>
    <message>
        <source>无法在声音中定位</source>
        <translation>cannot seek in the sound</translation>
    </message>
    <message>
        <source>声音中没有这个位置</source>
        <translation>no such position in the sound</translation>
    </message>
    <message>
        <source>没有打开的声音</source>
        <translation>no sound is open</translation>
    </message>
    <message>
        <source>已停止</source>
        <translation>stopped</translation>
    </message>
    <message>
        <source>FLAC 不接受这种格式（%1 Hz，%2 个声道，%3 位）</source>
        <translation>FLAC does not take this format (%1 Hz, %2 channels, %3 bits)</translation>
    </message>
    <message>
        <source>没有读取：影片中的内嵌影片多于可读取的 %1 个</source>
        <translation>not read: the movie holds more movies than the %1 that are read</translation>
    </message>
    <message>
        <source>写入 %1 个文件后停止，一个影片最多写这么多：其余的声音没有写入</source>
        <translation>stopped after %1 files, the most one movie may give: its other sounds were not written</translation>
    </message>
    <message>
        <source>%1 数据已损坏：%2 个采样帧一个也无法解码</source>
        <translation>damaged %1 data: none of its %2 sample frames could be decoded</translation>
    </message>
    <message>
        <source>%1 数据已损坏：%2 个数据块一个也无法解码</source>
        <translation>damaged %1 data: none of its %2 blocks could be decoded</translation>
    </message>
    <message>
        <source>FLAC 编码器出错</source>
        <translation>the FLAC encoder failed</translation>
    </message>
</context>
<context>
    <name>SoundRowTexts</name>
    <message>
        <source>单声</source>
        <translation>Mono</translation>
    </message>
    <message>
        <source>立体声</source>
        <translation>Stereo</translation>
    </message>
</context>
</TS>
