<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="zh_CN">
<context>
    <name>Accounts</name>
    <message>
        <source>Connect Failed</source>
        <translation>连接失败</translation>
    </message>
    <message>
        <source>Unable to perform this operation</source>
        <translation>无法执行此操作</translation>
    </message>
    <message>
        <source>The current client version is too low</source>
        <translation>当前客户端版本过低</translation>
    </message>
</context>
<context>
    <name>AddToPlaylistSheet</name>
    <message>
        <source>Add</source>
        <translation>添加到</translation>
    </message>
    <message>
        <source>Create Playlist</source>
        <translation>创建歌单</translation>
    </message>
</context>
<context>
    <name>AlbumCard</name>
    <message>
        <source>Unknown</source>
        <translation>未知</translation>
    </message>
</context>
<context>
    <name>AlbumRow</name>
    <message>
        <source>Albums</source>
        <translation>专辑</translation>
    </message>
</context>
<context>
    <name>AlbumsPage</name>
    <message>
        <source>Sort Method</source>
        <translation>排序方式</translation>
    </message>
    <message>
        <source>Filter by Rating</source>
        <translation>按评分筛选</translation>
    </message>
    <message>
        <source>Filter by Decade</source>
        <translation>按年代筛选</translation>
    </message>
    <message>
        <source>Filter by Album Type</source>
        <translation>按专辑类型筛选</translation>
    </message>
    <message>
        <source>Search Album/Artist</source>
        <translation>搜索专辑/歌手</translation>
    </message>
    <message>
        <source>Filter</source>
        <translation>筛选</translation>
    </message>
</context>
<context>
    <name>AlbumsPageModel</name>
    <message>
        <source>Album</source>
        <translation>专辑</translation>
    </message>
    <message>
        <source>Starred</source>
        <translation>已收藏</translation>
    </message>
    <message>
        <source>Filter by Rating</source>
        <translation>按评分筛选</translation>
    </message>
    <message>
        <source>Filter by Decade</source>
        <translation>按年代筛选</translation>
    </message>
    <message>
        <source>Filter by Album Type</source>
        <translation>按专辑类型筛选</translation>
    </message>
    <message>
        <source>Clear Filter</source>
        <translation>清除筛选</translation>
    </message>
    <message>
        <source> Stars</source>
        <translation> 星</translation>
    </message>
    <message>
        <source>Unrated</source>
        <translation>未评分</translation>
    </message>
    <message>
        <source> Decade</source>
        <translation> 年代</translation>
    </message>
    <message>
        <source>Live</source>
        <translation>现场</translation>
    </message>
    <message>
        <source>Single &amp; EP</source>
        <translation>单曲和 EP</translation>
    </message>
    <message>
        <source>Compilation</source>
        <translation>合集</translation>
    </message>
    <message>
        <source>Sort by Add Time</source>
        <translation>按添加时间排序</translation>
    </message>
    <message>
        <source>Sort by Add Time Descending</source>
        <translation>按添加时间倒序</translation>
    </message>
    <message>
        <source>Sort by Album Name</source>
        <translation>按专辑名排序</translation>
    </message>
    <message>
        <source>Sort by Album Name Descending</source>
        <translation>按专辑名倒序</translation>
    </message>
    <message>
        <source>Sort by Artist</source>
        <translation>按艺术家排序</translation>
    </message>
    <message>
        <source>Sort by Artist Descending</source>
        <translation>按艺术家倒序</translation>
    </message>
    <message>
        <source>Sort by Release Date</source>
        <translation>按发行时间排序</translation>
    </message>
    <message>
        <source>Sort by Release Date Descending</source>
        <translation>按发行时间倒序</translation>
    </message>
</context>
<context>
    <name>AnalysisSongCard</name>
    <message>
        <source>Copy</source>
        <translation>复制</translation>
    </message>
    <message>
        <source>Play</source>
        <translation>播放</translation>
    </message>
    <message>
        <source>Add to Playlist</source>
        <translation>添加到歌单</translation>
    </message>
    <message>
        <source>Delete</source>
        <translation>删除</translation>
    </message>
    <message>
        <source>Info</source>
        <translation>歌曲信息</translation>
    </message>
</context>
<context>
    <name>ArtistAlbumsModel</name>
    <message>
        <source>Unknown</source>
        <translation>未知</translation>
    </message>
</context>
<context>
    <name>ArtistAnalysisModel</name>
    <message>
        <source>Copy Success</source>
        <translation>复制成功</translation>
    </message>
</context>
<context>
    <name>ArtistInfoModel</name>
    <message>
        <source>Request resource not found</source>
        <translation>请求的资源不存在</translation>
    </message>
    <message>
        <source>Successfully removed</source>
        <translation>取消收藏成功</translation>
    </message>
    <message>
        <source>Added to favorites successfully</source>
        <translation>收藏成功</translation>
    </message>
    <message>
        <source>Operation failed</source>
        <translation>操作失败</translation>
    </message>
    <message>
        <source>Match Success</source>
        <translation>匹配成功</translation>
    </message>
    <message>
        <source>Match Failed</source>
        <translation>匹配失败</translation>
    </message>
    <message numerus="yes">
        <source>%n Albums | %1 Songs</source>
        <translation>
            <numerusform>%n 专辑 | %1 歌曲</numerusform>
        </translation>
    </message>
    <message>
        <source>Albums</source>
        <translation>专辑</translation>
    </message>
    <message>
        <source>Songs</source>
        <translation>歌曲</translation>
    </message>
    <message>
        <source>Similar</source>
        <translation>相似歌手</translation>
    </message>
</context>
<context>
    <name>ArtistInfoPage</name>
    <message>
        <source>Artist</source>
        <translation>歌手</translation>
    </message>
    <message>
        <source>More</source>
        <translation>更多</translation>
    </message>
    <message>
        <source>Remove from Favorites</source>
        <translation>不喜欢了</translation>
    </message>
    <message>
        <source>Add to Favorites</source>
        <translation>喜欢</translation>
    </message>
    <message>
        <source>Auto Match</source>
        <translation>自动匹配</translation>
    </message>
    <message>
        <source>Duplicate Song Detection</source>
        <translation>重复歌曲检测</translation>
    </message>
    <message>
        <source>Unorganized Songs Detection</source>
        <translation>未整理歌曲检测</translation>
    </message>
    <message>
        <source>Albums</source>
        <translation>专辑</translation>
    </message>
    <message>
        <source>Similar</source>
        <translation>相似歌手</translation>
    </message>
    <message>
        <source>Play All</source>
        <translation>全部播放</translation>
    </message>
    <message>
        <source>Shuffle Play</source>
        <translation>随机播放</translation>
    </message>
</context>
<context>
    <name>ArtistRow</name>
    <message>
        <source>Artists</source>
        <translation>歌手</translation>
    </message>
</context>
<context>
    <name>ArtistsPage</name>
    <message>
        <source>Artists</source>
        <translation>歌手列表</translation>
    </message>
    <message>
        <source>Search</source>
        <translation>搜索</translation>
    </message>
    <message>
        <source>Starred</source>
        <translation>已收藏</translation>
    </message>
    <message>
        <source>Filter</source>
        <translation>筛选</translation>
    </message>
    <message>
        <source>Duplicate songs</source>
        <translation>重复歌曲</translation>
    </message>
</context>
<context>
    <name>ArtistsPageModel</name>
    <message>
        <source>Starred</source>
        <translation>已收藏</translation>
    </message>
    <message>
        <source>Filter by Rating</source>
        <translation>按评分筛选</translation>
    </message>
    <message>
        <source> Stars</source>
        <translation> 星</translation>
    </message>
    <message>
        <source>Unrated</source>
        <translation>未评分</translation>
    </message>
    <message>
        <source>Clear Filter</source>
        <translation>清除筛选</translation>
    </message>
</context>
<context>
    <name>AudioCacheStore</name>
    <message>
        <source>Cleaning</source>
        <translation>清理中</translation>
    </message>
</context>
<context>
    <name>AutoPlayDialog</name>
    <message>
        <source>Auto Play</source>
        <translation>自动播放</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>取消</translation>
    </message>
</context>
<context>
    <name>BackgroundTasksModel</name>
    <message>
        <source>Connecting to the server</source>
        <translation>正在连接服务器</translation>
    </message>
    <message>
        <source>Loading home data...</source>
        <translation>加载首页数据中...</translation>
    </message>
    <message>
        <source>Audio download task</source>
        <translation>音频下载任务</translation>
    </message>
    <message>
        <source>Getting server status...</source>
        <translation>获取服务器状态中...</translation>
    </message>
    <message>
        <source>Loading data...</source>
        <translation>加载数据中...</translation>
    </message>
    <message>
        <source>Getting song list data...</source>
        <translation>获取歌单数据中...</translation>
    </message>
    <message>
        <source>Getting album...</source>
        <translation>获取专辑中...</translation>
    </message>
    <message>
        <source>Getting artist...</source>
        <translation>获取歌手中...</translation>
    </message>
    <message>
        <source>Getting song...</source>
        <translation>获取歌曲中...</translation>
    </message>
    <message>
        <source>Task </source>
        <translation>任务 </translation>
    </message>
    <message>
        <source>Downloading %1 songs</source>
        <translation>正在下载 %1 首歌曲</translation>
    </message>
    <message>
        <source>Not started downloading</source>
        <translation>等待下载</translation>
    </message>
</context>
<context>
    <name>BackgroundTasksPanel</name>
    <message>
        <source>Background Task</source>
        <translation>后台任务</translation>
    </message>
</context>
<context>
    <name>Browse</name>
    <message>
        <source>Unknown</source>
        <translation>未知</translation>
    </message>
    <message>
        <source>year: </source>
        <translation>年代: </translation>
    </message>
</context>
<context>
    <name>BrowseSearchField</name>
    <message>
        <source>Clear</source>
        <translation>清除</translation>
    </message>
</context>
<context>
    <name>ClearTextWarning</name>
    <message>
        <source>Credentials are sent unencrypted (http) over the internet to this address</source>
        <translation>登录凭据将以未加密的 http 方式经公网发送到此地址</translation>
    </message>
</context>
<context>
    <name>ConfirmDialog</name>
    <message>
        <source>Tips</source>
        <translation>提示</translation>
    </message>
    <message>
        <source>Confirm</source>
        <translation>确定</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>取消</translation>
    </message>
</context>
<context>
    <name>ConnectHeader</name>
    <message>
        <source>Music Service</source>
        <translation>音乐服务</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>取消</translation>
    </message>
</context>
<context>
    <name>ControlBar</name>
    <message>
        <source>Close Now Playing</source>
        <translation>关闭播放页</translation>
    </message>
    <message>
        <source>Open Now Playing</source>
        <translation>打开播放页</translation>
    </message>
    <message>
        <source>Favorite</source>
        <translation>喜欢</translation>
    </message>
    <message>
        <source>Play Queue</source>
        <translation>播放列表</translation>
    </message>
</context>
<context>
    <name>ControlBarTitle</name>
    <message>
        <source>Connect your music</source>
        <translation>连接你的音乐</translation>
    </message>
    <message>
        <source>Now playing</source>
        <translation>正在播放</translation>
    </message>
    <message>
        <source>Lyric line</source>
        <translation>歌词</translation>
    </message>
</context>
<context>
    <name>ControlBarViewModel</name>
    <message>
        <source>Failed to get song info</source>
        <translation>歌曲信息获取失败</translation>
    </message>
    <message>
        <source>Connect your music</source>
        <translation>连接你的音乐</translation>
    </message>
</context>
<context>
    <name>CustomApi</name>
    <message>
        <source>Chinese</source>
        <translation>中文</translation>
    </message>
    <message>
        <source>English</source>
        <translation>英文</translation>
    </message>
    <message>
        <source>None</source>
        <translation>无</translation>
    </message>
    <message>
        <source>Google Translate</source>
        <translation>谷歌翻译</translation>
    </message>
    <message>
        <source>Baidu Translate</source>
        <translation>百度翻译</translation>
    </message>
    <message>
        <source>After configuration, you can jump to the corresponding webpage from the song details page.</source>
        <translation>配置后可在歌曲详情页跳转至对应网页</translation>
    </message>
</context>
<context>
    <name>CustomApiPage</name>
    <message>
        <source>Custom API</source>
        <translation>自定义 API</translation>
    </message>
    <message>
        <source>No credential store is available: the authentication info and the App Key are kept only until the program closes.</source>
        <translation>没有可用的凭据存储：验证信息和密钥仅保留到程序关闭。</translation>
    </message>
    <message>
        <source>Prefer Server API</source>
        <translation>优先使用音乐服务接口</translation>
    </message>
    <message>
        <source>Only use custom API when server API has no data. If turned off, the priority will be reversed.</source>
        <translation>开启后仅在音乐服务接口无数据时才会从自定义 API 获取数据，关闭后则会调转优先级。</translation>
    </message>
    <message>
        <source>Authentication Info</source>
        <translation>验证信息</translation>
    </message>
    <message>
        <source>Optional</source>
        <translation>可选</translation>
    </message>
    <message>
        <source>Authentication info will be sent as the &lt;b&gt; Authorization &lt;/b&gt;header. For more info, please refer to &lt;a href=&quot;docs&quot;&gt;the custom API documentation.&lt;/a&gt;</source>
        <translation>验证信息将作为请求头的&lt;b&gt; Authorization &lt;/b&gt;字段进行传输，更多信息请查阅&lt;a href=&quot;docs&quot;&gt;自定义 API 文档&lt;/a&gt;</translation>
    </message>
    <message>
        <source>Lyric API</source>
        <translation>歌词接口</translation>
    </message>
    <message>
        <source>Address</source>
        <translation>地址</translation>
    </message>
    <message>
        <source>Last Request Info</source>
        <translation>上次请求信息</translation>
    </message>
    <message>
        <source>Lyric Confirm API</source>
        <translation>歌词确认接口</translation>
    </message>
    <message>
        <source>The API will be called when the user confirms the lyrics.</source>
        <translation>用户点击切换歌词页面的保存按钮后触发此请求.</translation>
    </message>
    <message>
        <source>Cover API</source>
        <translation>封面接口</translation>
    </message>
    <message>
        <source>Load Album Cover</source>
        <translation>加载专辑封面</translation>
    </message>
    <message>
        <source>Load Artist Avatar</source>
        <translation>加载歌手图片</translation>
    </message>
    <message>
        <source>Song Detail API</source>
        <translation>歌曲详情接口</translation>
    </message>
    <message>
        <source>Path Replacement</source>
        <translation>路径替换</translation>
    </message>
    <message>
        <source>Translation API</source>
        <translation>翻译接口</translation>
    </message>
    <message>
        <source>Target Language</source>
        <translation>目标语言</translation>
    </message>
    <message>
        <source>Type</source>
        <translation>类型</translation>
    </message>
    <message>
        <source>Please Enter</source>
        <translation>请输入</translation>
    </message>
    <message>
        <source>App Key</source>
        <translation>密钥</translation>
    </message>
    <message>
        <source>Baidu Translation requires users to apply for an APP ID on &lt;a href=&quot;site&quot;&gt;%1&lt;/a&gt;.</source>
        <translation>百度翻译需要用户前往&lt;a href=&quot;site&quot;&gt;%1&lt;/a&gt;申请 APP ID 后才能使用。</translation>
    </message>
</context>
<context>
    <name>CustomBackgroundPage</name>
    <message>
        <source>Reset</source>
        <translation>重置</translation>
    </message>
    <message>
        <source>Import</source>
        <translation>导入</translation>
    </message>
    <message>
        <source>Blur Level</source>
        <translation>模糊程度</translation>
    </message>
    <message>
        <source>Save</source>
        <translation>保存</translation>
    </message>
    <message>
        <source>Custom Background</source>
        <translation>自定义背景</translation>
    </message>
    <message>
        <source>Images</source>
        <translation>图片</translation>
    </message>
</context>
<context>
    <name>CustomBackgroundPageModel</name>
    <message>
        <source>Save Success</source>
        <translation>保存成功</translation>
    </message>
</context>
<context>
    <name>CustomContentPage</name>
    <message>
        <source>Save</source>
        <translation>保存</translation>
    </message>
    <message>
        <source>Lyric Ending Tips</source>
        <translation>控制栏歌词结束提示</translation>
    </message>
    <message>
        <source>Please Enter</source>
        <translation>请输入</translation>
    </message>
    <message>
        <source>Support the following variables:</source>
        <translation>支持以下变量：</translation>
    </message>
    <message>
        <source> - Next Song Title</source>
        <translation> - 下一曲歌曲名</translation>
    </message>
    <message>
        <source> - Next Song Artist</source>
        <translation> - 下一曲歌手名</translation>
    </message>
    <message>
        <source> - Next Song Album</source>
        <translation> - 下一曲专辑名</translation>
    </message>
    <message>
        <source>List Ending Tips</source>
        <translation>「到底啦」提示</translation>
    </message>
    <message>
        <source>End</source>
        <translation>到底啦</translation>
    </message>
</context>
<context>
    <name>DataTransferModel</name>
    <message>
        <source>Save</source>
        <translation>保存</translation>
    </message>
    <message>
        <source>Send to </source>
        <translation>发送给 </translation>
    </message>
    <message>
        <source>Sent Failed</source>
        <translation>发送失败</translation>
    </message>
    <message>
        <source>Sent Success</source>
        <translation>发送成功</translation>
    </message>
    <message>
        <source>This device already has the library &quot;%1&quot;. Replace it?</source>
        <translation>此设备已有资料库「%1」，是否替换？</translation>
    </message>
    <message>
        <source>Waiting for %1 to receive...</source>
        <translation>等待 %1 接收...</translation>
    </message>
</context>
<context>
    <name>DataTransferPage</name>
    <message>
        <source>Send Data</source>
        <translation>发送数据</translation>
    </message>
    <message>
        <source>Receive Data</source>
        <translation>接收数据</translation>
    </message>
    <message>
        <source>Target Device</source>
        <translation>目标设备</translation>
    </message>
    <message>
        <source>Unknown</source>
        <translation>未知</translation>
    </message>
    <message>
        <source>Not a device on this network</source>
        <translation>不是本网络中的设备</translation>
    </message>
    <message>
        <source>Check Code</source>
        <translation>校验码</translation>
    </message>
    <message>
        <source>Custom API</source>
        <translation>自定义 API</translation>
    </message>
    <message>
        <source>Library List</source>
        <translation>资料库列表</translation>
    </message>
    <message>
        <source>Already on this device</source>
        <translation>此设备上已有</translation>
    </message>
</context>
<context>
    <name>DeleteLocalFilesDialog</name>
    <message>
        <source>Tips</source>
        <translation>提示</translation>
    </message>
    <message>
        <source>Confirm</source>
        <translation>确定</translation>
    </message>
    <message>
        <source>Also delete from server</source>
        <translation>同时从服务器删除</translation>
    </message>
</context>
<context>
    <name>DesktopLyricBridge</name>
    <message>
        <source>Desktop lyrics are turned on</source>
        <translation>桌面歌词已开启</translation>
    </message>
</context>
<context>
    <name>DesktopLyricOverlayViewModel</name>
    <message>
        <source>Music is paused, desktop lyrics will be hidden soon</source>
        <translation>音乐已暂停，即将隐藏桌面歌词</translation>
    </message>
    <message>
        <source>Lyrics will be displayed when the song is playing</source>
        <translation>将在歌曲播放时显示歌词</translation>
    </message>
</context>
<context>
    <name>DesktopTray</name>
    <message>
        <source>Show Tolvane</source>
        <translation>显示 Tolvane</translation>
    </message>
    <message>
        <source>Play/Pause</source>
        <translation>播放/暂停</translation>
    </message>
    <message>
        <source>Next</source>
        <translation>下一首</translation>
    </message>
    <message>
        <source>Previous</source>
        <translation>上一首</translation>
    </message>
    <message>
        <source>Favourite</source>
        <translation>收藏</translation>
    </message>
    <message>
        <source>Desktop Lyrics</source>
        <translation>桌面歌词</translation>
    </message>
    <message>
        <source>Quit</source>
        <translation>退出</translation>
    </message>
    <message>
        <source>Pause</source>
        <translation>暂停</translation>
    </message>
    <message>
        <source>Play</source>
        <translation>播放</translation>
    </message>
</context>
<context>
    <name>DeviceTransfer</name>
    <message>
        <source>A new device has joined</source>
        <translation>有新设备加入</translation>
    </message>
    <message>
        <source>Failed</source>
        <translation>失败</translation>
    </message>
</context>
<context>
    <name>DlnaPlayer</name>
    <message>
        <source>Current Device</source>
        <translation>本机</translation>
    </message>
</context>
<context>
    <name>DownloadFolder</name>
    <message>
        <source>No download location selected</source>
        <translation>未选择下载位置</translation>
    </message>
    <message>
        <source>The download location must be a full path, such as %1/Music</source>
        <translation>下载位置必须是完整路径，例如 %1/Music</translation>
    </message>
    <message>
        <source>Choose a folder inside %1, not %2 itself</source>
        <translation>请选择 %1 里的文件夹，而不是 %2 本身</translation>
    </message>
    <message>
        <source>%1 is a folder of the system; choose one of your own</source>
        <translation>%1 是系统文件夹，请选择你自己的文件夹</translation>
    </message>
    <message>
        <source>%1 is a file, not a folder</source>
        <translation>%1 是文件，不是文件夹</translation>
    </message>
    <message>
        <source>The folder %1 cannot be made</source>
        <translation>无法创建文件夹 %1</translation>
    </message>
    <message>
        <source>Tolvane cannot write into %1</source>
        <translation>Tolvane 无法写入 %1</translation>
    </message>
</context>
<context>
    <name>DownloadManagerModel</name>
    <message>
        <source>Pending</source>
        <translation>待下载</translation>
    </message>
    <message>
        <source>Downloading</source>
        <translation>正在下载</translation>
    </message>
    <message>
        <source>Paused</source>
        <translation>已暂停</translation>
    </message>
    <message>
        <source>Failed</source>
        <translation>失败</translation>
    </message>
    <message>
        <source>Completed</source>
        <translation>完成</translation>
    </message>
    <message>
        <source>Server is transcoding...</source>
        <translation>服务端转码中……</translation>
    </message>
    <message>
        <source>No download task</source>
        <translation>暂无下载任务</translation>
    </message>
</context>
<context>
    <name>DownloadManagerPage</name>
    <message>
        <source>Download Manage</source>
        <translation>下载管理</translation>
    </message>
    <message>
        <source>Pause All</source>
        <translation>全部暂停</translation>
    </message>
    <message>
        <source>Start All</source>
        <translation>全部开始</translation>
    </message>
    <message>
        <source>Cancel All</source>
        <translation>全部取消</translation>
    </message>
    <message>
        <source>Remove</source>
        <translation>删除</translation>
    </message>
    <message>
        <source>No download task</source>
        <translation>暂无下载任务</translation>
    </message>
</context>
<context>
    <name>DownloadSettingsDialog</name>
    <message>
        <source>Download Settings</source>
        <translation>下载配置</translation>
    </message>
    <message>
        <source>Start Download</source>
        <translation>开始下载</translation>
    </message>
    <message>
        <source>Download Location</source>
        <translation>下载位置</translation>
    </message>
    <message>
        <source>Change</source>
        <translation>更改</translation>
    </message>
    <message>
        <source>Download Quality</source>
        <translation>下载音质</translation>
    </message>
    <message>
        <source>Select download location</source>
        <translation>选择下载位置</translation>
    </message>
</context>
<context>
    <name>DuplicateDetailPage</name>
    <message>
        <source>Details</source>
        <translation>详情</translation>
    </message>
    <message>
        <source>After deleting the song on the server, remember to manually synchronize the application data~</source>
        <translation>在服务端删除歌曲后，记得手动同步应用数据哦～</translation>
    </message>
</context>
<context>
    <name>DuplicateDetectionPage</name>
    <message>
        <source>Duplicate Song Detection</source>
        <translation>重复歌曲检测</translation>
    </message>
</context>
<context>
    <name>EmptyStateView</name>
    <message>
        <source>It seems like aliens have been here...</source>
        <translation>外星人好像来过这里...</translation>
    </message>
</context>
<context>
    <name>FavouriteRepository</name>
    <message>
        <source>Currently in offline mode, operation not allowed</source>
        <translation>当前处于离线模式，无法操作</translation>
    </message>
    <message>
        <source>Operation failed</source>
        <translation>操作失败</translation>
    </message>
</context>
<context>
    <name>FeedbackPage</name>
    <message>
        <source>Latest Log</source>
        <translation>最新日志</translation>
    </message>
</context>
<context>
    <name>GenreDetailPage</name>
    <message>
        <source>Songs</source>
        <translation>歌曲</translation>
    </message>
    <message>
        <source>Finished</source>
        <translation>完成</translation>
    </message>
    <message>
        <source>Multi Select</source>
        <translation>多选</translation>
    </message>
    <message>
        <source>Select All</source>
        <translation>全选</translation>
    </message>
</context>
<context>
    <name>GenresPage</name>
    <message>
        <source>Genres</source>
        <translation>流派</translation>
    </message>
</context>
<context>
    <name>HomeAlbumRow</name>
    <message>
        <source>No Data</source>
        <translation>暂无数据</translation>
    </message>
</context>
<context>
    <name>HomePage</name>
    <message>
        <source>Suggestion</source>
        <translation>推荐</translation>
    </message>
    <message>
        <source>Refresh</source>
        <translation>刷新</translation>
    </message>
</context>
<context>
    <name>HomeSections</name>
    <message>
        <source>Search</source>
        <translation>搜索</translation>
    </message>
    <message>
        <source>Scan QR code</source>
        <translation>扫描二维码</translation>
    </message>
    <message>
        <source>Recently Added</source>
        <translation>最新专辑</translation>
    </message>
    <message>
        <source>Daily Recommended</source>
        <translation>每日推荐</translation>
    </message>
    <message>
        <source>more</source>
        <translation>查看更多</translation>
    </message>
    <message>
        <source>Recently Played</source>
        <translation>最近播放</translation>
    </message>
    <message>
        <source>Frequently Played</source>
        <translation>最常播放</translation>
    </message>
    <message>
        <source>Random Albums</source>
        <translation>随机专辑</translation>
    </message>
</context>
<context>
    <name>HomeViewModel</name>
    <message>
        <source>Unknown</source>
        <translation>未知</translation>
    </message>
    <message>
        <source>year: </source>
        <translation>年代: </translation>
    </message>
    <message>
        <source>Daily Recommended</source>
        <translation>每日推荐</translation>
    </message>
</context>
<context>
    <name>HostLineEditPage</name>
    <message>
        <source>Connection</source>
        <translation>连接线路配置</translation>
    </message>
    <message>
        <source>Add</source>
        <translation>添加</translation>
    </message>
    <message>
        <source>Save</source>
        <translation>保存</translation>
    </message>
    <message>
        <source>Address</source>
        <translation>地址</translation>
    </message>
</context>
<context>
    <name>HostLines</name>
    <message>
        <source>Main network</source>
        <translation>主线路</translation>
    </message>
    <message>
        <source>Backup network</source>
        <translation>备用线路</translation>
    </message>
    <message>
        <source>Connecting...</source>
        <translation>连接中...</translation>
    </message>
    <message>
        <source>Connect Failed</source>
        <translation>连接失败</translation>
    </message>
    <message>
        <source>Delete Success</source>
        <translation>删除成功</translation>
    </message>
    <message>
        <source>Delete failed</source>
        <translation>删除失败</translation>
    </message>
    <message>
        <source>Add failed</source>
        <translation>添加失败</translation>
    </message>
</context>
<context>
    <name>HostLinesPage</name>
    <message>
        <source>Connection</source>
        <translation>连接线路配置</translation>
    </message>
    <message>
        <source>Add</source>
        <translation>添加</translation>
    </message>
    <message>
        <source>Scroll</source>
        <translation>滚动</translation>
    </message>
    <message>
        <source>More</source>
        <translation>更多</translation>
    </message>
    <message>
        <source>Edit</source>
        <translation>编辑</translation>
    </message>
    <message>
        <source>Delete</source>
        <translation>删除</translation>
    </message>
</context>
<context>
    <name>LibraryAliasPage</name>
    <message>
        <source>Alias</source>
        <translation>别名</translation>
    </message>
    <message>
        <source>Save</source>
        <translation>保存</translation>
    </message>
</context>
<context>
    <name>LibraryAnalyses</name>
    <message>
        <source>Higher bitrate</source>
        <translation>比特率较高</translation>
    </message>
    <message>
        <source>Earlier release date</source>
        <translation>发行时间较早</translation>
    </message>
    <message>
        <source>Starred</source>
        <translation>已收藏</translation>
    </message>
    <message>
        <source>Same as album name</source>
        <translation>与专辑名相同</translation>
    </message>
    <message numerus="yes">
        <source>Added to %n playlists</source>
        <translation>
            <numerusform>已加入%n个歌单</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>LibraryListPage</name>
    <message>
        <source>Library List</source>
        <translation>资料库列表</translation>
    </message>
    <message>
        <source>Add</source>
        <translation>添加</translation>
    </message>
    <message>
        <source>Using</source>
        <translation>使用中</translation>
    </message>
</context>
<context>
    <name>LibraryManagementPage</name>
    <message>
        <source>Library List</source>
        <translation>资料库列表</translation>
    </message>
    <message>
        <source>Add</source>
        <translation>添加</translation>
    </message>
    <message>
        <source>Songs</source>
        <translation>歌曲</translation>
    </message>
    <message>
        <source>Albums</source>
        <translation>专辑</translation>
    </message>
    <message>
        <source>Artists</source>
        <translation>歌手</translation>
    </message>
    <message>
        <source>Playlists</source>
        <translation>歌单</translation>
    </message>
    <message>
        <source>Use This Library</source>
        <translation>使用此资料库</translation>
    </message>
    <message>
        <source>User Settings</source>
        <translation>用户设置</translation>
    </message>
    <message>
        <source>Username</source>
        <translation>用户名</translation>
    </message>
    <message>
        <source>Password</source>
        <translation>密码</translation>
    </message>
    <message>
        <source>Library Management</source>
        <translation>资料库管理</translation>
    </message>
    <message>
        <source>Sync Now</source>
        <translation>立即同步</translation>
    </message>
    <message>
        <source>Direct Mode</source>
        <translation>直连模式</translation>
    </message>
    <message>
        <source>Current Section</source>
        <translation>当前分区</translation>
    </message>
    <message>
        <source>Alias</source>
        <translation>别名</translation>
    </message>
    <message>
        <source>Server URLs</source>
        <translation>连接线路</translation>
    </message>
    <message>
        <source>Temporarily Unavailable</source>
        <translation>暂不可用</translation>
    </message>
    <message>
        <source>Delete Library</source>
        <translation>删除资料库</translation>
    </message>
</context>
<context>
    <name>LibraryPasswordPage</name>
    <message>
        <source>Password</source>
        <translation>密码</translation>
    </message>
    <message>
        <source>Save</source>
        <translation>保存</translation>
    </message>
    <message>
        <source>New password</source>
        <translation>新密码</translation>
    </message>
    <message>
        <source>Change the login password saved by the application</source>
        <translation>调整应用保存的登录密码</translation>
    </message>
</context>
<context>
    <name>LibrarySyncService</name>
    <message>
        <source>Syncing song data (%1)</source>
        <translation>正在同步歌曲数据 (%1)</translation>
    </message>
    <message>
        <source>Syncing album data (%1)</source>
        <translation>正在同步专辑数据 (%1)</translation>
    </message>
    <message>
        <source>Syncing artist data (%1)</source>
        <translation>正在同步歌手数据 (%1)</translation>
    </message>
    <message>
        <source>Syncing playlist data (%1)</source>
        <translation>正在同步歌单数据 (%1)</translation>
    </message>
</context>
<context>
    <name>LocalFileActions</name>
    <message>
        <source>Lossless (No transcoding)</source>
        <translation>无损（不转码）</translation>
    </message>
    <message>
        <source>Very High (320K)</source>
        <translation>极高（320K）</translation>
    </message>
    <message>
        <source>High (256K)</source>
        <translation>较高（256K）</translation>
    </message>
    <message>
        <source>Standard (192K)</source>
        <translation>标准（192K）</translation>
    </message>
    <message>
        <source>Low (128K)</source>
        <translation>较低（128K）</translation>
    </message>
    <message>
        <source>Standard</source>
        <translation>标准</translation>
    </message>
    <message>
        <source>%1 local files deleted</source>
        <translation>已删除 %1 个本地文件</translation>
    </message>
    <message>
        <source>Delete failed</source>
        <translation>删除失败</translation>
    </message>
    <message>
        <source>%1 files lie outside the music folders and were kept</source>
        <translation>%1 个文件不在音乐文件夹内，未删除</translation>
    </message>
    <message>
        <source>No local file found</source>
        <translation>未找到本地文件</translation>
    </message>
    <message>
        <source>Delete Success</source>
        <translation>删除成功</translation>
    </message>
    <message>
        <source>Are you sure you want to delete the local file: </source>
        <translation>确定要删除本地文件: </translation>
    </message>
    <message>
        <source>?</source>
        <translation>？</translation>
    </message>
    <message>
        <source>Are you sure you want to delete %1 local files?</source>
        <translation>确定要删除 %1 个本地文件？</translation>
    </message>
    <message>
        <source>Added %1 songs to download queue</source>
        <translation>共添加 %1 首歌曲到下载队列</translation>
    </message>
</context>
<context>
    <name>LogViewerPage</name>
    <message>
        <source>Latest Log</source>
        <translation>最新日志</translation>
    </message>
</context>
<context>
    <name>LoginForm</name>
    <message>
        <source>Login</source>
        <translation>登录</translation>
    </message>
    <message>
        <source>Host Address</source>
        <translation>主机地址</translation>
    </message>
    <message>
        <source>Address or QuickConnect ID</source>
        <translation>地址或 QuickConnect ID</translation>
    </message>
    <message>
        <source>Username</source>
        <translation>用户名</translation>
    </message>
    <message>
        <source>Password</source>
        <translation>密码</translation>
    </message>
    <message>
        <source>Direct Mode</source>
        <translation>直连模式</translation>
    </message>
    <message>
        <source>Direct mode will bypass the data synchronization process between the application and the server, directly using data from the server. This can be useful when the music library is large, but some functions may be limited.</source>
        <translation>直连模式会省略掉应用与服务器之间数据同步的步骤，直接使用来自服务器的数据，这在曲库较大时比较有用，但部分功能可能受限。</translation>
    </message>
    <message>
        <source>Add</source>
        <translation>添加</translation>
    </message>
    <message>
        <source>Reselect</source>
        <translation>重新选择</translation>
    </message>
</context>
<context>
    <name>LoginStatusView</name>
    <message>
        <source>Back</source>
        <translation>返回</translation>
    </message>
    <message>
        <source>Logging in...</source>
        <translation>登录中...</translation>
    </message>
    <message>
        <source>Login Success</source>
        <translation>登录成功</translation>
    </message>
    <message>
        <source>Login Failed</source>
        <translation>登录失败</translation>
    </message>
    <message>
        <source>Please enjoy the ocean of music~</source>
        <translation>请在音乐的海洋中尽情遨游吧～</translation>
    </message>
    <message>
        <source>Enter Home Page</source>
        <translation>进入首页</translation>
    </message>
    <message>
        <source>Relogin</source>
        <translation>重新登录</translation>
    </message>
    <message>
        <source>Enter Verification Code</source>
        <translation>输入验证码</translation>
    </message>
    <message>
        <source>6-digit verification code</source>
        <translation>6 位数字验证码</translation>
    </message>
    <message>
        <source>The device will be remembered after successful login</source>
        <translation>登录成功后将自动记住此设备</translation>
    </message>
    <message>
        <source>Continue</source>
        <translation>继续</translation>
    </message>
    <message>
        <source>Please select a media library</source>
        <translation>请选择一个资料库</translation>
    </message>
    <message>
        <source>Select Login URL</source>
        <translation>请选择登录地址</translation>
    </message>
    <message>
        <source>Login</source>
        <translation>登录</translation>
    </message>
</context>
<context>
    <name>LyricSettings</name>
    <message>
        <source>Single Line</source>
        <translation>单行歌词</translation>
    </message>
    <message>
        <source>Double Line</source>
        <translation>双行歌词</translation>
    </message>
    <message>
        <source>Single Line with Translation</source>
        <translation>单行歌词+翻译</translation>
    </message>
    <message>
        <source>Desktop lyrics cannot be shown on this desktop</source>
        <translation>当前桌面无法显示桌面歌词</translation>
    </message>
</context>
<context>
    <name>LyricSettingsPage</name>
    <message>
        <source>Lyric Settings</source>
        <translation>歌词设置</translation>
    </message>
    <message>
        <source>Status Bar Lyric</source>
        <translation>状态栏歌词</translation>
    </message>
    <message>
        <source>Status Bar Lyric Width</source>
        <translation>状态栏歌词宽度</translation>
    </message>
    <message>
        <source>Song control buttons will automatically appear when the mouse moves over the lyrics.</source>
        <translation>鼠标移到歌词上会自动显示歌曲控制按钮。</translation>
    </message>
    <message>
        <source>Lyrics Notify</source>
        <translation>歌词通知</translation>
    </message>
    <message>
        <source>Ignore Short Lyrics</source>
        <translation>忽略短歌词</translation>
    </message>
    <message>
        <source>Desktop Lyric</source>
        <translation>桌面歌词</translation>
    </message>
    <message>
        <source>Reset Configuration</source>
        <translation>重置配置</translation>
    </message>
    <message>
        <source>Show Desktop Lyric</source>
        <translation>显示桌面歌词</translation>
    </message>
    <message>
        <source>Display Type</source>
        <translation>展示类型</translation>
    </message>
    <message>
        <source>Height</source>
        <translation>高度</translation>
    </message>
    <message>
        <source>Opacity</source>
        <translation>透明度</translation>
    </message>
    <message>
        <source>Font Size</source>
        <translation>字号</translation>
    </message>
    <message>
        <source>Color</source>
        <translation>颜色</translation>
    </message>
</context>
<context>
    <name>LyricsDialogs</name>
    <message>
        <source>No lyrics</source>
        <translation>暂无歌词</translation>
    </message>
    <message>
        <source>No lyrics found</source>
        <translation>没有找到歌词</translation>
    </message>
    <message>
        <source>Use music service&apos;s lyrics interface</source>
        <translation>使用音乐服务自带的歌词接口</translation>
    </message>
    <message>
        <source>Use custom lyrics source</source>
        <translation>使用自定义歌词源</translation>
    </message>
    <message>
        <source>Lyrics search failed</source>
        <translation>歌词搜索失败</translation>
    </message>
    <message>
        <source>Confirmation Failed</source>
        <translation>歌词确认异常</translation>
    </message>
    <message>
        <source>Please configure the translation service to use</source>
        <translation>请配置翻译服务后使用</translation>
    </message>
    <message>
        <source>Save Success</source>
        <translation>保存成功</translation>
    </message>
</context>
<context>
    <name>LyricsInfoPage</name>
    <message>
        <source>Lyrics</source>
        <translation>歌词</translation>
    </message>
    <message>
        <source>Copy</source>
        <translation>复制</translation>
    </message>
    <message>
        <source>More</source>
        <translation>更多</translation>
    </message>
    <message>
        <source>Cancel Apply Lyrics Offset</source>
        <translation>取消应用歌词偏移</translation>
    </message>
    <message>
        <source>Apply Lyrics Offset</source>
        <translation>应用歌词偏移</translation>
    </message>
    <message>
        <source>Cancel Separate Translation</source>
        <translation>取消分离翻译</translation>
    </message>
    <message>
        <source>Separate Translation</source>
        <translation>分离翻译</translation>
    </message>
    <message>
        <source>Cancel Translate Lyrics</source>
        <translation>取消翻译歌词</translation>
    </message>
    <message>
        <source>Translate Lyrics</source>
        <translation>翻译歌词</translation>
    </message>
    <message>
        <source>Save Changes</source>
        <translation>保存更改</translation>
    </message>
</context>
<context>
    <name>LyricsView</name>
    <message>
        <source>Current lyric line</source>
        <translation>当前歌词</translation>
    </message>
    <message>
        <source>Play from this line</source>
        <translation>从此处播放</translation>
    </message>
    <message>
        <source>No lyrics</source>
        <translation>暂无歌词</translation>
    </message>
    <message>
        <source>Earlier</source>
        <translation>提前</translation>
    </message>
    <message>
        <source>Later</source>
        <translation>延后</translation>
    </message>
    <message>
        <source>Reset</source>
        <translation>重置</translation>
    </message>
    <message>
        <source>Save</source>
        <translation>保存</translation>
    </message>
    <message>
        <source>Copy</source>
        <translation>复制</translation>
    </message>
    <message>
        <source>Lyric menu</source>
        <translation>歌词菜单</translation>
    </message>
    <message>
        <source>Adjust Lyrics</source>
        <translation>调整歌词</translation>
    </message>
    <message>
        <source>Switch Lyrics</source>
        <translation>切换歌词</translation>
    </message>
</context>
<context>
    <name>LyricsViews</name>
    <message>
        <source>No lyrics</source>
        <translation>暂无歌词</translation>
    </message>
    <message>
        <source>Current song does not exist</source>
        <translation>当前歌曲不存在</translation>
    </message>
</context>
<context>
    <name>MSError</name>
    <message>
        <source>Response parse error</source>
        <translation>响应解析错误</translation>
    </message>
    <message>
        <source>Server error</source>
        <translation>服务器错误</translation>
    </message>
    <message>
        <source>Invalid username or password</source>
        <translation>用户名或密码错误</translation>
    </message>
    <message>
        <source>Unknown error</source>
        <translation>未知错误</translation>
    </message>
    <message>
        <source>Missing parameter</source>
        <translation>缺少参数</translation>
    </message>
    <message>
        <source>Client version too low</source>
        <translation>客户端版本过低</translation>
    </message>
    <message>
        <source>Server version too low</source>
        <translation>服务器版本过低</translation>
    </message>
    <message>
        <source>Unsupported authentication method</source>
        <translation>不支持的认证方式</translation>
    </message>
    <message>
        <source>Insufficient permissions</source>
        <translation>权限不足</translation>
    </message>
    <message>
        <source>Trial expired</source>
        <translation>试用已过期</translation>
    </message>
    <message>
        <source>Please select the Plex server to connect</source>
        <translation>请选择要连接的 Plex 服务器</translation>
    </message>
    <message>
        <source>Not found</source>
        <translation>未找到</translation>
    </message>
    <message>
        <source>Two-factor authentication required</source>
        <translation>需要两步验证</translation>
    </message>
</context>
<context>
    <name>MenuBarModel</name>
    <message>
        <source>Sequential Play</source>
        <translation>顺序播放</translation>
    </message>
    <message>
        <source>Shuffle Play</source>
        <translation>随机播放</translation>
    </message>
    <message>
        <source>Single Loop</source>
        <translation>单曲循环</translation>
    </message>
    <message>
        <source>Auto</source>
        <translation>自动</translation>
    </message>
    <message>
        <source>Off</source>
        <translation>关闭</translation>
    </message>
    <message>
        <source>Collect Success</source>
        <translation>收藏成功</translation>
    </message>
    <message>
        <source>Successfully removed</source>
        <translation>取消收藏成功</translation>
    </message>
    <message>
        <source>About Tolvane</source>
        <translation>关于 Tolvane</translation>
    </message>
    <message>
        <source>Hide Tolvane</source>
        <translation>隐藏 Tolvane</translation>
    </message>
    <message>
        <source>Quit Tolvane</source>
        <translation>退出 Tolvane</translation>
    </message>
    <message>
        <source>Play Control</source>
        <translation>播放控制</translation>
    </message>
    <message>
        <source>Play/Pause</source>
        <translation>播放/暂停</translation>
    </message>
    <message>
        <source>Previous</source>
        <translation>上一首</translation>
    </message>
    <message>
        <source>Next</source>
        <translation>下一首</translation>
    </message>
    <message>
        <source>Volume Up</source>
        <translation>音量加</translation>
    </message>
    <message>
        <source>Volume Down</source>
        <translation>音量减</translation>
    </message>
    <message>
        <source>Like Song</source>
        <translation>喜欢歌曲</translation>
    </message>
    <message>
        <source>Play Mode</source>
        <translation>播放模式</translation>
    </message>
    <message>
        <source>Keep Screen On</source>
        <translation>屏幕常亮</translation>
    </message>
    <message>
        <source>Window</source>
        <translation>窗口</translation>
    </message>
    <message>
        <source>Minimize</source>
        <translation>最小化</translation>
    </message>
    <message>
        <source>Zoom</source>
        <translation>缩放</translation>
    </message>
    <message>
        <source>Toggle Full Screen</source>
        <translation>切换全屏</translation>
    </message>
    <message>
        <source>Help</source>
        <translation>帮助</translation>
    </message>
    <message>
        <source>FAQ</source>
        <translation>常见问题</translation>
    </message>
    <message>
        <source>Official Website</source>
        <translation>官网</translation>
    </message>
    <message>
        <source>Feedback and Suggestions</source>
        <translation>反馈与建议</translation>
    </message>
</context>
<context>
    <name>MobileStreamDialog</name>
    <message>
        <source>Tips</source>
        <translation>提示</translation>
    </message>
    <message>
        <source>The current setting prohibits the transfer of songs under mobile networks. Do you want to lift the restriction and continue playing?</source>
        <translation>当前已禁止移动网络下传输歌曲，是否解除限制继续播放？</translation>
    </message>
    <message>
        <source>Lift</source>
        <translation>解除</translation>
    </message>
    <message>
        <source>Lift this time only</source>
        <translation>仅本次解除</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>取消</translation>
    </message>
</context>
<context>
    <name>NowPlayingController</name>
    <message>
        <source>Suggestion</source>
        <translation>推荐</translation>
    </message>
    <message>
        <source>Song</source>
        <translation>歌曲</translation>
    </message>
    <message>
        <source>Lyrics</source>
        <translation>歌词</translation>
    </message>
</context>
<context>
    <name>NowPlayingPage</name>
    <message>
        <source>Casting</source>
        <translation>投放中</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>关闭</translation>
    </message>
    <message>
        <source>Song Name</source>
        <translation>歌曲名</translation>
    </message>
    <message>
        <source>Artist Name</source>
        <translation>歌手名</translation>
    </message>
    <message>
        <source>Favorite</source>
        <translation>喜欢</translation>
    </message>
    <message>
        <source>More</source>
        <translation>更多</translation>
    </message>
    <message>
        <source>Rewind</source>
        <translation>后退</translation>
    </message>
    <message>
        <source>Previous</source>
        <translation>上一首</translation>
    </message>
    <message>
        <source>Forward</source>
        <translation>快进</translation>
    </message>
    <message>
        <source>Next</source>
        <translation>下一首</translation>
    </message>
    <message>
        <source>Play Queue</source>
        <translation>播放列表</translation>
    </message>
    <message>
        <source>Downloaded</source>
        <translation>已下载</translation>
    </message>
</context>
<context>
    <name>NowPlayingPanel</name>
    <message>
        <source>Close</source>
        <translation>关闭</translation>
    </message>
    <message>
        <source>Add to playlist</source>
        <translation>添加到歌单</translation>
    </message>
    <message>
        <source>Delete local file</source>
        <translation>删除本地文件</translation>
    </message>
    <message>
        <source>Download</source>
        <translation>下载</translation>
    </message>
    <message>
        <source>Suggestions</source>
        <translation>推荐</translation>
    </message>
    <message>
        <source>More</source>
        <translation>更多</translation>
    </message>
</context>
<context>
    <name>NowPlayingRules</name>
    <message>
        <source>Shuffle Play</source>
        <translation>随机播放</translation>
    </message>
    <message>
        <source>Single Loop</source>
        <translation>单曲循环</translation>
    </message>
    <message>
        <source>Sequential Play</source>
        <translation>顺序播放</translation>
    </message>
    <message>
        <source>year: </source>
        <translation>年代: </translation>
    </message>
    <message>
        <source>Unknown</source>
        <translation>未知</translation>
    </message>
</context>
<context>
    <name>PageFrame</name>
    <message>
        <source>Settings</source>
        <translation>设置</translation>
    </message>
    <message>
        <source>Theme Settings</source>
        <translation>主题设置</translation>
    </message>
    <message>
        <source>Update</source>
        <translation>更新</translation>
    </message>
    <message>
        <source>Reconnect</source>
        <translation>重新连接</translation>
    </message>
    <message>
        <source>Back</source>
        <translation>返回</translation>
    </message>
</context>
<context>
    <name>PlayButtons</name>
    <message>
        <source>Rewind</source>
        <translation>后退</translation>
    </message>
    <message>
        <source>Previous</source>
        <translation>上一首</translation>
    </message>
    <message>
        <source>Pause</source>
        <translation>暂停</translation>
    </message>
    <message>
        <source>Play</source>
        <translation>播放</translation>
    </message>
    <message>
        <source>Forward</source>
        <translation>快进</translation>
    </message>
    <message>
        <source>Next</source>
        <translation>下一首</translation>
    </message>
</context>
<context>
    <name>PlayQueuePanel</name>
    <message>
        <source>Play Queue</source>
        <translation>播放列表</translation>
    </message>
    <message>
        <source>Remove</source>
        <translation>移除</translation>
    </message>
</context>
<context>
    <name>PlaybackPanels</name>
    <message>
        <source>Will stop playing after %1</source>
        <translation>将于%1后停止播放</translation>
    </message>
    <message numerus="yes">
        <source>%n hr</source>
        <translation>
            <numerusform>%n 小时</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n min</source>
        <translation>
            <numerusform>%n 分钟</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>PlaybackSpeedDialog</name>
    <message>
        <source>Speed</source>
        <translation>播放速度</translation>
    </message>
    <message>
        <source>Current: </source>
        <translation>当前: </translation>
    </message>
</context>
<context>
    <name>PlaylistActions</name>
    <message>
        <source>Currently in offline mode, operation not allowed</source>
        <translation>当前处于离线模式，无法操作</translation>
    </message>
    <message>
        <source>Added successfully</source>
        <translation>添加成功</translation>
    </message>
    <message>
        <source>Add failed</source>
        <translation>添加失败</translation>
    </message>
    <message>
        <source>Operation failed</source>
        <translation>操作失败</translation>
    </message>
    <message>
        <source>Rename Playlist</source>
        <translation>重命名歌单</translation>
    </message>
    <message>
        <source>Create Playlist</source>
        <translation>创建歌单</translation>
    </message>
    <message>
        <source>Please enter playlist name</source>
        <translation>请输入歌单名</translation>
    </message>
    <message>
        <source>Operation successful</source>
        <translation>操作成功</translation>
    </message>
    <message>
        <source>Delete failed</source>
        <translation>删除失败</translation>
    </message>
    <message>
        <source>Delete Success</source>
        <translation>删除成功</translation>
    </message>
    <message>
        <source>Import Playlist</source>
        <translation>导入歌单</translation>
    </message>
    <message>
        <source>No file selected</source>
        <translation>未选择文件</translation>
    </message>
    <message>
        <source>The playlist file is too large (at most %1 MB and %2 songs)</source>
        <translation>歌单文件过大（最多 %1 MB、%2 首歌曲）</translation>
    </message>
    <message>
        <source>Import Failed</source>
        <translation>导入失败</translation>
    </message>
    <message>
        <source>No song found</source>
        <translation>未找到歌曲</translation>
    </message>
    <message>
        <source>New Playlist</source>
        <translation>新建歌单</translation>
    </message>
    <message>
        <source>Import Success</source>
        <translation>导入成功</translation>
    </message>
    <message>
        <source>Export Failed</source>
        <translation>导出失败</translation>
    </message>
    <message>
        <source>Export Playlist</source>
        <translation>导出歌单</translation>
    </message>
    <message>
        <source>Export Success</source>
        <translation>导出成功</translation>
    </message>
    <message>
        <source>Are you sure you want to remove %1 from the playlist?</source>
        <translation>确定要从歌单中移除 %1吗？</translation>
    </message>
    <message>
        <source>Are you sure you want to delete the playlist %1?</source>
        <translation>确定要删除歌单 %1 吗？</translation>
    </message>
    <message numerus="yes">
        <source> and %n more songs</source>
        <translation>
            <numerusform>等 %n 首歌曲</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>PlaylistFileDialog</name>
    <message>
        <source>Playlist files</source>
        <translation>歌单文件</translation>
    </message>
</context>
<context>
    <name>PlaylistReorderPage</name>
    <message>
        <source>Custom Sorting</source>
        <translation>自定义排序</translation>
    </message>
    <message>
        <source>Tips</source>
        <translation>提示</translation>
    </message>
    <message>
        <source>This operation only takes effect locally</source>
        <translation>此操作仅在本地生效</translation>
    </message>
</context>
<context>
    <name>PlaylistTargetsModel</name>
    <message>
        <source>Favorites</source>
        <translation>我喜欢的</translation>
    </message>
    <message>
        <source> songs</source>
        <translation> 首歌曲</translation>
    </message>
</context>
<context>
    <name>QrScanner</name>
    <message>
        <source>Scanning QR Code...</source>
        <translation>正在寻找可疑踪迹...</translation>
    </message>
    <message>
        <source>Scan Result</source>
        <translation>扫描结果</translation>
    </message>
</context>
<context>
    <name>QrScannerPage</name>
    <message>
        <source>Scan QR Code</source>
        <translation>扫描二维码</translation>
    </message>
    <message>
        <source>Scanning is unsupported on this device</source>
        <translation>此设备不支持扫描</translation>
    </message>
    <message>
        <source>Pick a picture of the QR code instead.</source>
        <translation>可改为选择二维码的图片。</translation>
    </message>
    <message>
        <source>Choose Image</source>
        <translation>选择图片</translation>
    </message>
    <message>
        <source>Open</source>
        <translation>打开</translation>
    </message>
    <message>
        <source>Images</source>
        <translation>图片</translation>
    </message>
</context>
<context>
    <name>QueueController</name>
    <message>
        <source>Connecting to the server</source>
        <translation>正在连接服务器</translation>
    </message>
</context>
<context>
    <name>ReceiveDataPage</name>
    <message>
        <source>Add by QR Code</source>
        <translation>扫描二维码添加</translation>
    </message>
    <message>
        <source>No local network address</source>
        <translation>没有可用的局域网地址</translation>
    </message>
    <message>
        <source>Unknown</source>
        <translation>未知</translation>
    </message>
    <message>
        <source> wants to share data with you</source>
        <translation> 想要与您共享数据</translation>
    </message>
    <message>
        <source>Accept</source>
        <translation>接收</translation>
    </message>
    <message>
        <source>Reject</source>
        <translation>拒绝</translation>
    </message>
    <message>
        <source>Copy</source>
        <translation>复制</translation>
    </message>
    <message>
        <source>Key: </source>
        <translation>密钥：</translation>
    </message>
    <message>
        <source>Device Name</source>
        <translation>设备名称</translation>
    </message>
    <message>
        <source>Please open &apos;Tolvane&apos; on another device, scan the QR code or enter the URL to add.</source>
        <translation>请在其他设备上打开「Tolvane」，扫描二维码或输入网址以添加。</translation>
    </message>
</context>
<context>
    <name>RelativeTime</name>
    <message>
        <source>a moment ago</source>
        <translation>刚刚</translation>
    </message>
    <message>
        <source>a minute ago</source>
        <translation>1 分钟前</translation>
    </message>
    <message>
        <source>about an hour ago</source>
        <translation>1 小时前</translation>
    </message>
    <message>
        <source>a day ago</source>
        <translation>1 天前</translation>
    </message>
    <message>
        <source>about a month ago</source>
        <translation>1 个月前</translation>
    </message>
    <message>
        <source>about a year ago</source>
        <translation>1 年前</translation>
    </message>
    <message numerus="yes">
        <source>%n minutes ago</source>
        <translation>
            <numerusform>%n 分钟前</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n hours ago</source>
        <translation>
            <numerusform>%n 小时前</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n days ago</source>
        <translation>
            <numerusform>%n 天前</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n months ago</source>
        <translation>
            <numerusform>%n 个月前</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n years ago</source>
        <translation>
            <numerusform>%n 年前</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>RequestInspectorPage</name>
    <message>
        <source>Latest Request</source>
        <translation>最新请求</translation>
    </message>
    <message>
        <source>Refresh</source>
        <translation>刷新</translation>
    </message>
    <message>
        <source>No request yet</source>
        <translation>暂无请求</translation>
    </message>
    <message>
        <source>Request Address</source>
        <translation>请求地址</translation>
    </message>
    <message>
        <source>Request Method</source>
        <translation>请求方式</translation>
    </message>
    <message>
        <source>Request Header</source>
        <translation>请求头</translation>
    </message>
    <message>
        <source>Response Code</source>
        <translation>响应码</translation>
    </message>
    <message>
        <source>Response Header</source>
        <translation>响应头</translation>
    </message>
    <message>
        <source>Response Body</source>
        <translation>响应体</translation>
    </message>
</context>
<context>
    <name>SearchPage</name>
    <message>
        <source>Search</source>
        <translation>搜索</translation>
    </message>
    <message>
        <source>Search History</source>
        <translation>搜索历史</translation>
    </message>
    <message>
        <source>Clear</source>
        <translation>清空</translation>
    </message>
    <message>
        <source>No Data</source>
        <translation>暂无数据</translation>
    </message>
    <message>
        <source>Songs</source>
        <translation>歌曲</translation>
    </message>
    <message>
        <source>Finished</source>
        <translation>完成</translation>
    </message>
    <message>
        <source>Multi Select</source>
        <translation>多选</translation>
    </message>
    <message>
        <source>Select All</source>
        <translation>全选</translation>
    </message>
</context>
<context>
    <name>SearchPageModel</name>
    <message>
        <source> songs</source>
        <translation> 首歌曲</translation>
    </message>
    <message>
        <source>Delete Success</source>
        <translation>删除成功</translation>
    </message>
</context>
<context>
    <name>ServerLoginModel</name>
    <message>
        <source>Remove the user name and password from the address</source>
        <translation>地址中不能包含用户名和密码</translation>
    </message>
    <message>
        <source>Host address cannot be empty</source>
        <translation>主机地址不能为空</translation>
    </message>
    <message>
        <source>Address or QuickConnect ID cannot be empty</source>
        <translation>地址或 QuickConnect ID 不能为空</translation>
    </message>
    <message>
        <source>Username cannot be empty</source>
        <translation>用户名不能为空</translation>
    </message>
    <message>
        <source>Password cannot be empty</source>
        <translation>密码不能为空</translation>
    </message>
    <message>
        <source>Please check your network or credentials</source>
        <translation>请检查网络或者账号密码是否正确</translation>
    </message>
    <message>
        <source>TV Mode</source>
        <translation>TV 模式</translation>
    </message>
    <message>
        <source>Normal Mode</source>
        <translation>普通模式</translation>
    </message>
    <message>
        <source> enabled</source>
        <translation> 已启用</translation>
    </message>
    <message>
        <source>Long press the confirm key to switch </source>
        <translation>长按确认键切换 </translation>
    </message>
</context>
<context>
    <name>ServerManagement</name>
    <message>
        <source>Unknown</source>
        <translation>未知</translation>
    </message>
    <message>
        <source>Save Success</source>
        <translation>保存成功</translation>
    </message>
    <message>
        <source>Could not reach the server; the password is unchanged</source>
        <translation>无法连接服务器，密码未更改</translation>
    </message>
    <message>
        <source>Wrong password</source>
        <translation>密码错误</translation>
    </message>
    <message>
        <source>The new password could not be saved; the previous one is kept</source>
        <translation>新密码未能保存，仍保留原密码</translation>
    </message>
    <message>
        <source>No credential store took the new password: it is kept for this run only</source>
        <translation>没有可用的凭据存储保存新密码：仅在本次运行中保留</translation>
    </message>
    <message>
        <source>Tips</source>
        <translation>提示</translation>
    </message>
    <message>
        <source>Library</source>
        <translation>资料库</translation>
    </message>
    <message>
        <source>Not Set</source>
        <translation>未设置</translation>
    </message>
    <message>
        <source>Do you want to return to the homepage?</source>
        <translation>是否返回首页？</translation>
    </message>
    <message>
        <source>Need to sync data now?</source>
        <translation>是否需要立即同步数据？</translation>
    </message>
    <message>
        <source>Are you sure you want to Delete this Library?</source>
        <translation>确定要删除此资料库吗？</translation>
    </message>
</context>
<context>
    <name>ServerSettingsSection</name>
    <message>
        <source>Refresh</source>
        <translation>刷新</translation>
    </message>
</context>
<context>
    <name>SettingsColors</name>
    <message>
        <source>Default</source>
        <translation>默认</translation>
    </message>
    <message>
        <source>Red</source>
        <translation>红色</translation>
    </message>
    <message>
        <source>Pink</source>
        <translation>粉色</translation>
    </message>
    <message>
        <source>Purple</source>
        <translation>紫色</translation>
    </message>
    <message>
        <source>Indigo</source>
        <translation>靛蓝色</translation>
    </message>
    <message>
        <source>Blue</source>
        <translation>蓝色</translation>
    </message>
    <message>
        <source>Cyan</source>
        <translation>青色</translation>
    </message>
    <message>
        <source>Teal</source>
        <translation>蓝绿色</translation>
    </message>
    <message>
        <source>Green</source>
        <translation>绿色</translation>
    </message>
    <message>
        <source>Lime</source>
        <translation>黄绿色</translation>
    </message>
    <message>
        <source>Yellow</source>
        <translation>黄色</translation>
    </message>
    <message>
        <source>Orange</source>
        <translation>橙色</translation>
    </message>
</context>
<context>
    <name>SettingsLookPages</name>
    <message>
        <source>Hitokoto Type Selector</source>
        <translation>「一言」接口配置</translation>
    </message>
    <message>
        <source>Custom Content</source>
        <translation>自定义内容</translation>
    </message>
    <message>
        <source>Type (Multiple Choice)</source>
        <translation>类型（可多选）</translation>
    </message>
    <message>
        <source>Hitokoto API</source>
        <translation>使用一言接口</translation>
    </message>
    <message>
        <source>After using the Hitokoto API, custom content will be invalid</source>
        <translation>使用一言接口后，自定义内容将失效</translation>
    </message>
    <message>
        <source>API Configuration</source>
        <translation>接口配置</translation>
    </message>
    <message>
        <source>API data from </source>
        <translation>接口数据来自 </translation>
    </message>
    <message>
        <source>Save Success</source>
        <translation>保存成功</translation>
    </message>
    <message>
        <source>Storage Management</source>
        <translation>存储空间管理</translation>
    </message>
    <message>
        <source>Audio</source>
        <translation>音频</translation>
    </message>
    <message>
        <source>Metadata</source>
        <translation>元数据</translation>
    </message>
    <message>
        <source>Other</source>
        <translation>其他</translation>
    </message>
    <message>
        <source>Audio Files (Cache)</source>
        <translation>音频文件（缓存）</translation>
    </message>
    <message>
        <source>Other Data</source>
        <translation>其他数据</translation>
    </message>
    <message>
        <source>Does not include downloaded files, cleaning will make them unplayable locally</source>
        <translation>不包含已下载的文件，清理后将无法在本地播放</translation>
    </message>
    <message>
        <source>Metadata is temporary data generated during the use of the app, cleaning does not affect normal use of the app</source>
        <translation>元数据是应用使用过程中产生的临时数据，清理后不影响应用正常使用</translation>
    </message>
    <message>
        <source>Other data includes offline files, resources, etc. required for system operation, this part of data cannot be cleaned</source>
        <translation>其他数据包括系统运行所需的离线文件、资源等，这部分数据不能清理</translation>
    </message>
    <message>
        <source>Clean</source>
        <translation>清理</translation>
    </message>
    <message>
        <source>Custom Background</source>
        <translation>自定义背景</translation>
    </message>
    <message>
        <source>Blur Level: </source>
        <translation>模糊程度: </translation>
    </message>
    <message>
        <source>Import Failed</source>
        <translation>导入失败</translation>
    </message>
    <message>
        <source>Lyrics style</source>
        <translation>歌词样式</translation>
    </message>
    <message>
        <source>Ignore empty line</source>
        <translation>忽略空行</translation>
    </message>
    <message>
        <source>Current lyric color</source>
        <translation>当前歌词颜色</translation>
    </message>
    <message>
        <source>Default</source>
        <translation>默认</translation>
    </message>
    <message>
        <source>Font size</source>
        <translation>歌词字体大小</translation>
    </message>
    <message>
        <source>Center</source>
        <translation>居中</translation>
    </message>
    <message>
        <source>Left</source>
        <translation>左对齐</translation>
    </message>
    <message>
        <source>Alignment</source>
        <translation>对齐方式</translation>
    </message>
    <message>
        <source>Operation successful</source>
        <translation>操作成功</translation>
    </message>
    <message>
        <source>Small</source>
        <translation>小</translation>
    </message>
    <message>
        <source>Medium</source>
        <translation>中</translation>
    </message>
    <message>
        <source>Large</source>
        <translation>大</translation>
    </message>
    <message>
        <source>Extremely Large</source>
        <translation>极大</translation>
    </message>
    <message>
        <source>Animation</source>
        <translation>动画</translation>
    </message>
    <message>
        <source>Comic</source>
        <translation>漫画</translation>
    </message>
    <message>
        <source>Game</source>
        <translation>游戏</translation>
    </message>
    <message>
        <source>Literature</source>
        <translation>文学</translation>
    </message>
    <message>
        <source>Original</source>
        <translation>原创</translation>
    </message>
    <message>
        <source>From Internet</source>
        <translation>来自网络</translation>
    </message>
    <message>
        <source>Film and Television</source>
        <translation>影视</translation>
    </message>
    <message>
        <source>Poetry</source>
        <translation>诗词</translation>
    </message>
    <message>
        <source>Netease Cloud</source>
        <translation>网易云</translation>
    </message>
    <message>
        <source>Philosophy</source>
        <translation>哲学</translation>
    </message>
    <message>
        <source>Joke</source>
        <translation>抖机灵</translation>
    </message>
</context>
<context>
    <name>SettingsPages</name>
    <message>
        <source>Settings</source>
        <translation>设置</translation>
    </message>
    <message>
        <source>Transmission</source>
        <translation>传输与下载</translation>
    </message>
    <message>
        <source>Offline Mode</source>
        <translation>离线模式</translation>
    </message>
    <message>
        <source>Cache When Playing</source>
        <translation>边听边存</translation>
    </message>
    <message>
        <source>Max Cache Size</source>
        <translation>音乐缓存限额</translation>
    </message>
    <message>
        <source>Online Music Quality</source>
        <translation>在线音乐音质</translation>
    </message>
    <message>
        <source>Download When Launched</source>
        <translation>自动下载</translation>
    </message>
    <message>
        <source>Play</source>
        <translation>播放</translation>
    </message>
    <message>
        <source>Loop Playback</source>
        <translation>循环播放</translation>
    </message>
    <message>
        <source>Play When Launched</source>
        <translation>启动后自动播放</translation>
    </message>
    <message>
        <source>Sleep Timer</source>
        <translation>定时停止播放</translation>
    </message>
    <message>
        <source>Replay Gain</source>
        <translation>回放增益</translation>
    </message>
    <message>
        <source>Long Audio</source>
        <translation>长音频</translation>
    </message>
    <message>
        <source>More</source>
        <translation>更多</translation>
    </message>
    <message>
        <source>Personalization</source>
        <translation>个性化</translation>
    </message>
    <message>
        <source>Theme</source>
        <translation>主题</translation>
    </message>
    <message>
        <source>Lyrics</source>
        <translation>歌词</translation>
    </message>
    <message>
        <source>Custom Content</source>
        <translation>自定义内容</translation>
    </message>
    <message>
        <source>Custom API</source>
        <translation>自定义 API</translation>
    </message>
    <message>
        <source>Storage Management</source>
        <translation>存储空间管理</translation>
    </message>
    <message>
        <source>Help</source>
        <translation>帮助</translation>
    </message>
    <message>
        <source>About</source>
        <translation>关于</translation>
    </message>
    <message>
        <source>The timer is currently running, do you want to cancel it?</source>
        <translation>当前正在计时，是否要取消？</translation>
    </message>
    <message>
        <source>Yes</source>
        <translation>是</translation>
    </message>
    <message>
        <source>No</source>
        <translation>否</translation>
    </message>
    <message>
        <source>Timer canceled</source>
        <translation>已取消计时</translation>
    </message>
    <message>
        <source>Wifi network Audio Quality</source>
        <translation>Wi-Fi 网络下播放音质</translation>
    </message>
    <message>
        <source>Transcode Format</source>
        <translation>转码格式</translation>
    </message>
    <message>
        <source>The AAC format may require additional server configuration to play properly.</source>
        <translation>AAC 格式可能需要服务端添加配置才能正常播放。</translation>
    </message>
    <message>
        <source>Favorite Songs</source>
        <translation>我喜欢的音乐</translation>
    </message>
    <message>
        <source>Frequently Played</source>
        <translation>最常播放</translation>
    </message>
    <message>
        <source>Playlist</source>
        <translation>歌单</translation>
    </message>
    <message>
        <source>After the application starts, if it is on a Wi-Fi network, it will automatically download the songs in the playlist.</source>
        <translation>应用启动后，如果处于 Wi-Fi 网络，则会自动下载歌单内的歌曲。</translation>
    </message>
    <message>
        <source>Download Audio Quality</source>
        <translation>下载音质</translation>
    </message>
    <message>
        <source>Home Page</source>
        <translation>首页</translation>
    </message>
    <message>
        <source>Recently and Frequently Played</source>
        <translation>最近播放与最常播放</translation>
    </message>
    <message>
        <source>Control Bar</source>
        <translation>控制栏</translation>
    </message>
    <message>
        <source>Always Show Title</source>
        <translation>始终显示标题</translation>
    </message>
    <message>
        <source>Auto Open Playing Page</source>
        <translation>自动打开播放页</translation>
    </message>
    <message>
        <source>Double Click to Play</source>
        <translation>双击播放歌曲</translation>
    </message>
    <message>
        <source>Enable Replay Gain</source>
        <translation>启用回放增益</translation>
    </message>
    <message>
        <source>Enabling replay gain can make the volume more balanced. Replay gain tags can be added through software like foobar2000.</source>
        <translation>启用回放增益，可以让音量更加平衡。
回放增益标签可通过 foobar2000 等软件添加。</translation>
    </message>
    <message>
        <source>Prefer Settings</source>
        <translation>偏好设置</translation>
    </message>
    <message>
        <source>Prefer Album Replay Gain</source>
        <translation>优先应用专辑回放增益</translation>
    </message>
    <message>
        <source>Prefer Track Replay Gain</source>
        <translation>优先应用音轨回放增益</translation>
    </message>
    <message>
        <source>Album replay gain can better restore the emotions that the creator wants to express.
When software like foobar2000 scans for album replay gain, it analyzes by merging all tracks in the album into one audio file. Therefore, if the album data in your music library is incomplete, the analysis results may not be accurate.</source>
        <translation>专辑回放增益可以更好地还原创作者想要表达的情感。
foobar2000 等软件扫描专辑回放增益时是将专辑内所有音轨合并为一个音频文件分析的，因此若您的曲库中专辑数据不全，则分析结果可能并不准确。</translation>
    </message>
    <message>
        <source>Preamplifier</source>
        <translation>前置放大器</translation>
    </message>
    <message>
        <source>Reset</source>
        <translation>重置</translation>
    </message>
    <message>
        <source>Value</source>
        <translation>预设值</translation>
    </message>
    <message>
        <source>Replay gain will increase the volume of quiet music and decrease the volume of pop music. You can fine-tune the volume through the preamplifier.</source>
        <translation>回放增益会使安静的音乐音量变大，流行音乐的音量变小，您可通过前置放大器微调音量大小。</translation>
    </message>
    <message>
        <source>Enhanced Gestures</source>
        <translation>增强手势</translation>
    </message>
    <message>
        <source>Double Tap Cover to Favorite Song</source>
        <translation>双击封面收藏歌曲</translation>
    </message>
    <message>
        <source>Double Tap Lyric to Toggle Translation/Next Line</source>
        <translation>双击歌词切换翻译/下一句</translation>
    </message>
    <message>
        <source>Double Tap List Icon to Jump to Playing List</source>
        <translation>双击列表图标跳转播放列表</translation>
    </message>
    <message>
        <source>Long Audio Determination Condition</source>
        <translation>长音频判定条件</translation>
    </message>
    <message>
        <source>Duration longer than </source>
        <translation>时长大于 </translation>
    </message>
    <message>
        <source> minutes</source>
        <translation> 分钟</translation>
    </message>
    <message>
        <source>Please enter duration</source>
        <translation>请输入时长</translation>
    </message>
    <message>
        <source>Ignore long audio during playback</source>
        <translation>播放时忽略长音频</translation>
    </message>
    <message>
        <source>Save playback progress of long audio separately</source>
        <translation>单独保存长音频的播放进度</translation>
    </message>
    <message>
        <source> s</source>
        <translation> 秒</translation>
    </message>
    <message>
        <source>Rewind Duration</source>
        <translation>快退时长</translation>
    </message>
    <message>
        <source>Duration cannot be less than 3 minutes</source>
        <translation>时长不能低于3分钟</translation>
    </message>
    <message>
        <source>Developer</source>
        <translation>开发者</translation>
    </message>
    <message>
        <source>Log Level</source>
        <translation>日志级别</translation>
    </message>
    <message>
        <source>Log</source>
        <translation>日志</translation>
    </message>
    <message>
        <source>Audio Output Device</source>
        <translation>音频输出设备</translation>
    </message>
    <message>
        <source>Saved successfully, effective on next launch</source>
        <translation>保存成功，重启应用后生效</translation>
    </message>
    <message>
        <source>Latest Log</source>
        <translation>最新日志</translation>
    </message>
    <message>
        <source>No log file</source>
        <translation>没有日志文件</translation>
    </message>
    <message>
        <source>New version available</source>
        <translation>有新版本</translation>
    </message>
    <message>
        <source>Already the latest version</source>
        <translation>已是最新版本</translation>
    </message>
    <message>
        <source>Connect your music</source>
        <translation>连接你的音乐</translation>
    </message>
    <message>
        <source>Current Version</source>
        <translation>当前版本</translation>
    </message>
    <message>
        <source>Check for Updates</source>
        <translation>检查更新</translation>
    </message>
    <message>
        <source>Feedback and Suggestions</source>
        <translation>反馈与建议</translation>
    </message>
    <message>
        <source>Official Website</source>
        <translation>官网</translation>
    </message>
    <message>
        <source>Already in developer mode</source>
        <translation>已经处于开发者模式</translation>
    </message>
    <message>
        <source>Type</source>
        <translation>类型</translation>
    </message>
    <message>
        <source>Send by Email</source>
        <translation>通过邮件发送</translation>
    </message>
    <message>
        <source>Issue on Github</source>
        <translation>在 Github 上提 Issue</translation>
    </message>
    <message>
        <source>Please select feedback type</source>
        <translation>请选择反馈类型</translation>
    </message>
    <message>
        <source>Sync Data</source>
        <translation>同步数据</translation>
    </message>
    <message>
        <source>Operation Guide</source>
        <translation>操作说明</translation>
    </message>
    <message>
        <source>FAQ</source>
        <translation>常见问题</translation>
    </message>
    <message>
        <source>Shortcuts</source>
        <translation>快捷键</translation>
    </message>
    <message>
        <source>Space</source>
        <translation>空格键</translation>
    </message>
    <message>
        <source>App Shortcuts</source>
        <translation>应用内快捷键</translation>
    </message>
    <message>
        <source>Play/Pause</source>
        <translation>播放/暂停</translation>
    </message>
    <message>
        <source>Previous</source>
        <translation>上一首</translation>
    </message>
    <message>
        <source>Next</source>
        <translation>下一首</translation>
    </message>
    <message>
        <source>Volume Up</source>
        <translation>音量加</translation>
    </message>
    <message>
        <source>Volume Down</source>
        <translation>音量减</translation>
    </message>
    <message>
        <source>Favorite/Unfavorite</source>
        <translation>收藏/取消收藏</translation>
    </message>
    <message>
        <source>Enter Playing Page</source>
        <translation>进入播放页面</translation>
    </message>
    <message>
        <source>Back to Previous Page</source>
        <translation>返回上级页面</translation>
    </message>
    <message>
        <source>Note: The space key may not work when the virtual keyboard pops up in the app.</source>
        <translation>请注意：应用内弹出虚拟键盘后，空格键可能不会生效。</translation>
    </message>
    <message>
        <source>Home Shortcuts</source>
        <translation>主页快捷键</translation>
    </message>
    <message>
        <source>Enter Search Page</source>
        <translation>进入搜索页面</translation>
    </message>
    <message>
        <source>Global</source>
        <translation>全局</translation>
    </message>
    <message>
        <source>Theme Type</source>
        <translation>类型</translation>
    </message>
    <message>
        <source>Primary Color</source>
        <translation>主题色</translation>
    </message>
    <message>
        <source>Custom Background</source>
        <translation>自定义背景</translation>
    </message>
    <message>
        <source>Now Playing Page</source>
        <translation>播放页</translation>
    </message>
    <message>
        <source>Cover Style</source>
        <translation>封面</translation>
    </message>
    <message>
        <source>Lyrics Style</source>
        <translation>歌词</translation>
    </message>
    <message>
        <source>Battery Save Mode</source>
        <translation>省电模式</translation>
    </message>
    <message>
        <source>In power saving mode, the looping animations of components such as covers will be disabled to reduce CPU usage.</source>
        <translation>省电模式下将禁用封面等组件的循环动画以降低 CPU 占用。</translation>
    </message>
    <message>
        <source>Problem Feedback</source>
        <translation>问题反馈</translation>
    </message>
    <message>
        <source>Feature Request</source>
        <translation>功能建议</translation>
    </message>
    <message>
        <source>Other</source>
        <translation>其他</translation>
    </message>
    <message>
        <source>Album</source>
        <translation>专辑</translation>
    </message>
    <message>
        <source>Song</source>
        <translation>歌曲</translation>
    </message>
    <message>
        <source>Default Theme</source>
        <translation>默认主题</translation>
    </message>
    <message>
        <source>Light Theme</source>
        <translation>浅色主题</translation>
    </message>
    <message>
        <source>Dark Theme</source>
        <translation>深色主题</translation>
    </message>
    <message>
        <source>Follow System</source>
        <translation>跟随系统</translation>
    </message>
    <message>
        <source>Square</source>
        <translation>方形</translation>
    </message>
    <message>
        <source>Circle</source>
        <translation>圆形</translation>
    </message>
    <message numerus="yes">
        <source>Tap %n more times to enter developer mode</source>
        <translation>
            <numerusform>再点%n次进入开发者模式</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>Shell</name>
    <message>
        <source>This link cannot be opened</source>
        <translation>无法打开此链接</translation>
    </message>
</context>
<context>
    <name>ShellPrompts</name>
    <message>
        <source>Confirm</source>
        <translation>确定</translation>
    </message>
</context>
<context>
    <name>Sidebar</name>
    <message>
        <source>Songs</source>
        <translation>全部音乐</translation>
    </message>
    <message>
        <source>Root folder</source>
        <translation>根目录</translation>
    </message>
    <message>
        <source>Favorite Songs</source>
        <translation>我喜欢的音乐</translation>
    </message>
    <message>
        <source>Local</source>
        <translation>本地音乐</translation>
    </message>
    <message>
        <source>Created at: </source>
        <translation>创建于 </translation>
    </message>
    <message>
        <source>Create Playlist</source>
        <translation>创建歌单</translation>
    </message>
    <message>
        <source>Import Playlist</source>
        <translation>导入歌单</translation>
    </message>
    <message>
        <source>Show Personal Playlists</source>
        <translation>显示个人歌单</translation>
    </message>
    <message>
        <source>Show All Playlists</source>
        <translation>显示全部歌单</translation>
    </message>
    <message>
        <source>Synchronize playlists data</source>
        <translation>同步歌单数据</translation>
    </message>
    <message>
        <source>Custom Sorting</source>
        <translation>自定义排序</translation>
    </message>
    <message>
        <source>Search</source>
        <translation>搜索</translation>
    </message>
    <message>
        <source>Settings</source>
        <translation>设置</translation>
    </message>
    <message>
        <source>Playlist menu</source>
        <translation>歌单菜单</translation>
    </message>
</context>
<context>
    <name>SidebarRows</name>
    <message>
        <source>Suggestion</source>
        <translation>推荐</translation>
    </message>
    <message>
        <source>Music Library</source>
        <translation>音乐库</translation>
    </message>
    <message>
        <source>Songs</source>
        <translation>歌曲</translation>
    </message>
    <message>
        <source>Albums</source>
        <translation>专辑</translation>
    </message>
    <message>
        <source>Artists</source>
        <translation>歌手</translation>
    </message>
    <message>
        <source>Folders</source>
        <translation>文件夹</translation>
    </message>
    <message>
        <source>Genres</source>
        <translation>流派</translation>
    </message>
    <message>
        <source>Personal</source>
        <translation>个人</translation>
    </message>
    <message>
        <source>Favorites</source>
        <translation>我喜欢的</translation>
    </message>
    <message>
        <source>Local</source>
        <translation>本地音乐</translation>
    </message>
    <message>
        <source>Download Manage</source>
        <translation>下载管理</translation>
    </message>
    <message>
        <source> All Playlists</source>
        <translation> 全部歌单</translation>
    </message>
    <message>
        <source> Playlists</source>
        <translation> 我的歌单</translation>
    </message>
    <message>
        <source>Unknown</source>
        <translation>未知</translation>
    </message>
</context>
<context>
    <name>SleepTimer</name>
    <message>
        <source>About to stop</source>
        <translation>即将停止</translation>
    </message>
    <message numerus="yes">
        <source>Remaining %n minutes</source>
        <translation>
            <numerusform>还剩 %n 分钟</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>SleepTimerPanel</name>
    <message>
        <source>Please select how long until playback stops</source>
        <translation>请选择多久后停止播放</translation>
    </message>
    <message>
        <source>Stop when current song ends</source>
        <translation>播完当前歌曲后停止播放</translation>
    </message>
</context>
<context>
    <name>SongActionSheet</name>
    <message>
        <source>Remove from Favorites</source>
        <translation>不喜欢了</translation>
    </message>
    <message>
        <source>Add to Favorites</source>
        <translation>喜欢</translation>
    </message>
</context>
<context>
    <name>SongActionSheetModel</name>
    <message>
        <source>year: </source>
        <translation>年代: </translation>
    </message>
    <message>
        <source>Play Next</source>
        <translation>下一首播放</translation>
    </message>
    <message>
        <source>Played</source>
        <translation>已播放</translation>
    </message>
    <message>
        <source>Add</source>
        <translation>添加到</translation>
    </message>
    <message>
        <source>Remove</source>
        <translation>移除</translation>
    </message>
    <message>
        <source>Download</source>
        <translation>下载</translation>
    </message>
    <message>
        <source>Delete File</source>
        <translation>删除文件</translation>
    </message>
    <message>
        <source>Timer</source>
        <translation>定时停止</translation>
    </message>
    <message>
        <source>Speed</source>
        <translation>播放速度</translation>
    </message>
    <message>
        <source>Artist</source>
        <translation>歌手</translation>
    </message>
    <message>
        <source>Album</source>
        <translation>专辑</translation>
    </message>
    <message>
        <source>Info</source>
        <translation>歌曲信息</translation>
    </message>
    <message>
        <source>Operation successful</source>
        <translation>操作成功</translation>
    </message>
    <message>
        <source>Is counting, do you want to cancel?</source>
        <translation>当前正在计时，是否要取消？</translation>
    </message>
    <message>
        <source>Yes</source>
        <translation>是</translation>
    </message>
    <message>
        <source>No</source>
        <translation>否</translation>
    </message>
    <message>
        <source>Cancel Timer</source>
        <translation>已取消计时</translation>
    </message>
</context>
<context>
    <name>SongActions</name>
    <message>
        <source>Request resource not found</source>
        <translation>请求的资源不存在</translation>
    </message>
    <message>
        <source>Request timed out</source>
        <translation>请求超时</translation>
    </message>
    <message>
        <source>Certificate error</source>
        <translation>证书错误</translation>
    </message>
    <message>
        <source>Server error</source>
        <translation>服务器错误</translation>
    </message>
    <message>
        <source>Request cancelled</source>
        <translation>请求已取消</translation>
    </message>
    <message>
        <source>Network connection failed</source>
        <translation>网络连接失败</translation>
    </message>
    <message>
        <source>Unknown Error</source>
        <translation>未知错误</translation>
    </message>
    <message>
        <source>Failed to get artist info</source>
        <translation>未查询到歌手信息</translation>
    </message>
</context>
<context>
    <name>SongDetails</name>
    <message>
        <source>Unknown</source>
        <translation>未知</translation>
    </message>
    <message>
        <source>year: </source>
        <translation>年代: </translation>
    </message>
    <message>
        <source>No Data</source>
        <translation>无数据</translation>
    </message>
    <message>
        <source>Basic</source>
        <translation>基础</translation>
    </message>
    <message>
        <source>Title</source>
        <translation>标题</translation>
    </message>
    <message>
        <source>Album</source>
        <translation>专辑</translation>
    </message>
    <message>
        <source>Album Artist</source>
        <translation>专辑艺术家</translation>
    </message>
    <message>
        <source>Artist</source>
        <translation>歌手</translation>
    </message>
    <message>
        <source>Lyrics</source>
        <translation>歌词</translation>
    </message>
    <message>
        <source>View Lyrics</source>
        <translation>查看歌词</translation>
    </message>
    <message>
        <source>Year</source>
        <translation>年代</translation>
    </message>
    <message>
        <source>Disc Number</source>
        <translation>碟号</translation>
    </message>
    <message>
        <source>Track Number</source>
        <translation>音轨号</translation>
    </message>
    <message>
        <source>Extended</source>
        <translation>扩展</translation>
    </message>
    <message>
        <source>File Path</source>
        <translation>文件路径</translation>
    </message>
    <message>
        <source>Download Location</source>
        <translation>下载位置</translation>
    </message>
    <message>
        <source>File Size</source>
        <translation>文件大小</translation>
    </message>
    <message>
        <source>File Format</source>
        <translation>文件格式</translation>
    </message>
    <message>
        <source>Duration</source>
        <translation>时长</translation>
    </message>
    <message>
        <source>Bit Rate</source>
        <translation>比特率</translation>
    </message>
    <message>
        <source>Play Count</source>
        <translation>播放次数</translation>
    </message>
    <message>
        <source>Last Played Time</source>
        <translation>上次播放时间</translation>
    </message>
    <message>
        <source>Creation Time</source>
        <translation>创建时间</translation>
    </message>
    <message>
        <source>Replay Gain</source>
        <translation>回放增益</translation>
    </message>
    <message>
        <source>Album Replay Gain</source>
        <translation>专辑回放增益</translation>
    </message>
    <message>
        <source>Album Peak Amplitude</source>
        <translation>专辑峰值振幅</translation>
    </message>
    <message>
        <source>Track Replay Gain</source>
        <translation>音轨回放增益</translation>
    </message>
    <message>
        <source>Track Peak Amplitude</source>
        <translation>音轨峰值振幅</translation>
    </message>
</context>
<context>
    <name>SongDetailsModel</name>
    <message>
        <source>Not Found</source>
        <translation>查询失败</translation>
    </message>
</context>
<context>
    <name>SongDetailsPage</name>
    <message>
        <source>Song Details</source>
        <translation>歌曲详情</translation>
    </message>
    <message>
        <source>Refresh</source>
        <translation>刷新</translation>
    </message>
    <message>
        <source>Info</source>
        <translation>信息</translation>
    </message>
</context>
<context>
    <name>SongInfoTile</name>
    <message>
        <source>Pause</source>
        <translation>暂停</translation>
    </message>
    <message>
        <source>Play</source>
        <translation>播放</translation>
    </message>
    <message>
        <source>Unknown</source>
        <translation>未知</translation>
    </message>
</context>
<context>
    <name>SongListController</name>
    <message>
        <source>Please select</source>
        <translation>请选择</translation>
    </message>
    <message>
        <source>Currently in offline mode, operation not allowed</source>
        <translation>当前处于离线模式，无法操作</translation>
    </message>
    <message>
        <source>Tips</source>
        <translation>提示</translation>
    </message>
    <message>
        <source>Confirm</source>
        <translation>确定</translation>
    </message>
    <message>
        <source>Are you sure you want to remove %1 from favorites?</source>
        <translation>确定要从收藏中移除 %1吗？</translation>
    </message>
    <message numerus="yes">
        <source> and %n more songs</source>
        <translation>
            <numerusform>等 %n 首歌曲</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>SongListHeader</name>
    <message>
        <source>Shuffle Play</source>
        <translation>随机播放</translation>
    </message>
    <message>
        <source>Play All</source>
        <translation>全部播放</translation>
    </message>
    <message>
        <source>Multiple Selection</source>
        <translation>多选</translation>
    </message>
    <message>
        <source>Sequential Play</source>
        <translation>顺序播放</translation>
    </message>
    <message>
        <source>Select All</source>
        <translation>全选</translation>
    </message>
    <message>
        <source>Finished</source>
        <translation>完成</translation>
    </message>
    <message numerus="yes">
        <source> (Total %n)</source>
        <translation>
            <numerusform> (共%n首)</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>SongListLoader</name>
    <message>
        <source>Total space occupied: %1</source>
        <translation>共计占用 %1 空间</translation>
    </message>
</context>
<context>
    <name>SongListPageModel</name>
    <message>
        <source>Starred</source>
        <translation>已收藏</translation>
    </message>
    <message>
        <source>Multiple Versions</source>
        <translation>多版本</translation>
    </message>
    <message>
        <source>Unrated</source>
        <translation>未评分</translation>
    </message>
    <message>
        <source> Stars</source>
        <translation> 星</translation>
    </message>
    <message>
        <source> Decade</source>
        <translation> 年代</translation>
    </message>
    <message>
        <source>Filter by Rating</source>
        <translation>按评分筛选</translation>
    </message>
    <message>
        <source>Filter by Decade</source>
        <translation>按年代筛选</translation>
    </message>
    <message>
        <source>Filter by File Type</source>
        <translation>按文件类型筛选</translation>
    </message>
    <message>
        <source>Added to favorites successfully</source>
        <translation>收藏成功</translation>
    </message>
    <message>
        <source>Successfully removed</source>
        <translation>取消收藏成功</translation>
    </message>
    <message>
        <source>Operation failed</source>
        <translation>操作失败</translation>
    </message>
    <message>
        <source>Please Select Sorting Method</source>
        <translation>请选择排序方式</translation>
    </message>
    <message>
        <source>Daily Recommended Quantity</source>
        <translation>每日推荐歌曲数量</translation>
    </message>
    <message>
        <source>Added 0 songs to the download queue</source>
        <translation>共添加 0 首歌曲到下载队列</translation>
    </message>
    <message>
        <source>Tips</source>
        <translation>提示</translation>
    </message>
    <message>
        <source>Are you sure you want to delete the playlist %1?</source>
        <translation>确定要删除歌单 %1 吗？</translation>
    </message>
</context>
<context>
    <name>SongRows</name>
    <message>
        <source>Unknown Duration</source>
        <translation>未知时长</translation>
    </message>
</context>
<context>
    <name>SongSelectionBar</name>
    <message>
        <source>Finished</source>
        <translation>完成</translation>
    </message>
    <message>
        <source>Download</source>
        <translation>下载</translation>
    </message>
    <message>
        <source>Delete File</source>
        <translation>删除文件</translation>
    </message>
    <message>
        <source>Add to Playlist</source>
        <translation>添加到歌单</translation>
    </message>
    <message>
        <source>Remove from Playlist</source>
        <translation>从歌单移除</translation>
    </message>
    <message>
        <source>Remove from Favorites</source>
        <translation>不喜欢了</translation>
    </message>
</context>
<context>
    <name>SongTile</name>
    <message>
        <source>Cached</source>
        <translation>已缓存</translation>
    </message>
    <message>
        <source>More</source>
        <translation>更多</translation>
    </message>
</context>
<context>
    <name>SongsPage</name>
    <message>
        <source>More</source>
        <translation>更多</translation>
    </message>
    <message>
        <source>Tap to refresh</source>
        <translation>点击刷新</translation>
    </message>
    <message>
        <source>Locate</source>
        <translation>定位</translation>
    </message>
    <message>
        <source>Search Song/Album/Artist</source>
        <translation>搜索歌曲/专辑/歌手</translation>
    </message>
    <message>
        <source>Clear</source>
        <translation>清除</translation>
    </message>
    <message>
        <source>Clear Filter</source>
        <translation>清除筛选</translation>
    </message>
    <message>
        <source>Filter</source>
        <translation>筛选</translation>
    </message>
</context>
<context>
    <name>SongsPageRules</name>
    <message>
        <source>Starred</source>
        <translation>已收藏</translation>
    </message>
    <message>
        <source>Multiple Versions</source>
        <translation>多版本</translation>
    </message>
    <message>
        <source>Filter by Rating</source>
        <translation>按评分筛选</translation>
    </message>
    <message>
        <source>Filter by Decade</source>
        <translation>按年代筛选</translation>
    </message>
    <message>
        <source>Filter by File Type</source>
        <translation>按文件类型筛选</translation>
    </message>
    <message>
        <source>Clear Filter</source>
        <translation>清除筛选</translation>
    </message>
    <message>
        <source> Stars</source>
        <translation> 星</translation>
    </message>
    <message>
        <source>Unrated</source>
        <translation>未评分</translation>
    </message>
    <message>
        <source> Decade</source>
        <translation> 年代</translation>
    </message>
    <message>
        <source>Sort by Add Time</source>
        <translation>按添加时间排序</translation>
    </message>
    <message>
        <source>Sort by Add Time Descending</source>
        <translation>按添加时间倒序</translation>
    </message>
    <message>
        <source>Sort by Star Time</source>
        <translation>按收藏时间排序</translation>
    </message>
    <message>
        <source>Sort by Star Time Descending</source>
        <translation>按收藏时间倒序</translation>
    </message>
    <message>
        <source>Sort by Song Name</source>
        <translation>按歌曲名排序</translation>
    </message>
    <message>
        <source>Sort by Song Name Descending</source>
        <translation>按歌曲名倒序</translation>
    </message>
    <message>
        <source>Sort by Album Name</source>
        <translation>按专辑名排序</translation>
    </message>
    <message>
        <source>Sort by Album Name Descending</source>
        <translation>按专辑名倒序</translation>
    </message>
    <message>
        <source>Sort by Artist</source>
        <translation>按艺术家排序</translation>
    </message>
    <message>
        <source>Sort by Artist Descending</source>
        <translation>按艺术家倒序</translation>
    </message>
    <message>
        <source>Remove from Favorites</source>
        <translation>不喜欢了</translation>
    </message>
    <message>
        <source>Add to Favorites</source>
        <translation>喜欢</translation>
    </message>
    <message>
        <source>Download All</source>
        <translation>下载全部</translation>
    </message>
    <message>
        <source>Sort Method</source>
        <translation>排序方式</translation>
    </message>
    <message>
        <source>Adjust Recommendation Count</source>
        <translation>调整推荐数量</translation>
    </message>
    <message>
        <source>Rename Playlist</source>
        <translation>重命名歌单</translation>
    </message>
    <message>
        <source>Import Playlist</source>
        <translation>导入歌单</translation>
    </message>
    <message>
        <source>Export Playlist</source>
        <translation>导出歌单</translation>
    </message>
    <message>
        <source>Delete Playlist</source>
        <translation>删除歌单</translation>
    </message>
    <message>
        <source>Delete File</source>
        <translation>删除文件</translation>
    </message>
    <message>
        <source> </source>
        <translation> 首</translation>
    </message>
    <message>
        <source>Folders</source>
        <translation>文件夹</translation>
    </message>
    <message>
        <source>Playlist</source>
        <translation>歌单</translation>
    </message>
</context>
<context>
    <name>SortMenu</name>
    <message>
        <source>Please Select Sorting Method</source>
        <translation>请选择排序方式</translation>
    </message>
</context>
<context>
    <name>Startup</name>
    <message>
        <source>Re-logging in...</source>
        <translation>重新登录中...</translation>
    </message>
</context>
<context>
    <name>StatusBarChannelHandler</name>
    <message>
        <source>Playing</source>
        <translation>正在播放</translation>
    </message>
    <message>
        <source>Paused</source>
        <translation>已暂停</translation>
    </message>
</context>
<context>
    <name>StreamFailure</name>
    <message>
        <source>: </source>
        <translation>：</translation>
    </message>
    <message>
        <source>the server reported an error: </source>
        <translation>服务器报告错误：</translation>
    </message>
    <message>
        <source>the server could not be reached: </source>
        <translation>无法连接服务器：</translation>
    </message>
    <message>
        <source>the audio cannot be opened: </source>
        <translation>无法打开音频：</translation>
    </message>
    <message>
        <source>Cannot play the song: </source>
        <translation>无法播放歌曲：</translation>
    </message>
    <message>
        <source>the server refused the sign-in (HTTP %1)</source>
        <translation>服务器拒绝了登录（HTTP %1）</translation>
    </message>
    <message>
        <source>the server answered HTTP %1</source>
        <translation>服务器返回 HTTP %1</translation>
    </message>
    <message>
        <source>the server sent %1 instead of audio</source>
        <translation>服务器返回的不是音频（%1）</translation>
    </message>
    <message>
        <source>Cannot play &quot;%1&quot;: </source>
        <translation>无法播放《%1》：</translation>
    </message>
</context>
<context>
    <name>SuggestedSongsList</name>
    <message>
        <source>No Data</source>
        <translation>暂无数据</translation>
    </message>
    <message>
        <source>Play Next</source>
        <translation>下一首播放</translation>
    </message>
    <message>
        <source>Similar Songs</source>
        <translation>相似歌曲</translation>
    </message>
    <message>
        <source>Hot Songs</source>
        <translation>热门歌曲</translation>
    </message>
</context>
<context>
    <name>SwitchLyricsDialog</name>
    <message>
        <source>Switch Lyrics</source>
        <translation>切换歌词</translation>
    </message>
    <message>
        <source>Save</source>
        <translation>保存</translation>
    </message>
    <message>
        <source>Enter song name</source>
        <translation>请输入歌曲名</translation>
    </message>
    <message>
        <source>Title</source>
        <translation>标题</translation>
    </message>
    <message>
        <source>Search</source>
        <translation>搜索</translation>
    </message>
    <message>
        <source>Enter artist name</source>
        <translation>请输入歌手名</translation>
    </message>
    <message>
        <source>Artist</source>
        <translation>歌手</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>取消</translation>
    </message>
    <message>
        <source>No suitable lyrics? You can choose</source>
        <translation>没有合适的歌词？您可选择</translation>
    </message>
    <message>
        <source>Disable current song&apos;s lyrics</source>
        <translation>禁用当前歌曲的歌词</translation>
    </message>
    <message>
        <source>or</source>
        <translation>或</translation>
    </message>
    <message>
        <source>No lyrics found</source>
        <translation>没有找到歌词</translation>
    </message>
</context>
<context>
    <name>TextInputDialog</name>
    <message>
        <source>Confirm</source>
        <translation>确定</translation>
    </message>
</context>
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
<context>
    <name>Toasts</name>
    <message>
        <source>Unknown Error</source>
        <translation>未知错误</translation>
    </message>
    <message>
        <source>Loading...</source>
        <translation>加载中...</translation>
    </message>
</context>
<context>
    <name>TranslationLines</name>
    <message>
        <source>Translation failed</source>
        <translation>翻译失败</translation>
    </message>
</context>
<context>
    <name>Tv</name>
    <message>
        <source>Exiting app...</source>
        <translation>正在退出应用...</translation>
    </message>
</context>
<context>
    <name>TvDiscoverModel</name>
    <message>
        <source>Daily Recommended</source>
        <translation>每日推荐</translation>
    </message>
    <message>
        <source>Favorite Songs</source>
        <translation>我喜欢的音乐</translation>
    </message>
    <message>
        <source>Local</source>
        <translation>本地音乐</translation>
    </message>
    <message>
        <source>Created at: </source>
        <translation>创建于 </translation>
    </message>
</context>
<context>
    <name>TvDiscoverTab</name>
    <message>
        <source>Daily Recommended</source>
        <translation>每日推荐</translation>
    </message>
    <message>
        <source>Favorite Songs</source>
        <translation>我喜欢的音乐</translation>
    </message>
    <message>
        <source>Local</source>
        <translation>本地音乐</translation>
    </message>
    <message>
        <source>Playlists</source>
        <translation>歌单</translation>
    </message>
    <message>
        <source>Recently Played</source>
        <translation>最近播放</translation>
    </message>
    <message>
        <source>Frequently Played</source>
        <translation>最常播放</translation>
    </message>
    <message>
        <source>Random Albums</source>
        <translation>随机专辑</translation>
    </message>
</context>
<context>
    <name>TvExitDialog</name>
    <message>
        <source>Tips</source>
        <translation>提示</translation>
    </message>
    <message>
        <source>Do you want to stop playing and exit the application?</source>
        <translation>是否停止播放并退出应用？</translation>
    </message>
    <message>
        <source>Exit</source>
        <translation>退出</translation>
    </message>
    <message>
        <source>Background Playback</source>
        <translation>后台播放</translation>
    </message>
</context>
<context>
    <name>TvHomeModel</name>
    <message>
        <source>Playing</source>
        <translation>播放中</translation>
    </message>
    <message>
        <source>Discover</source>
        <translation>浏览</translation>
    </message>
    <message>
        <source>Libraries</source>
        <translation>资料库</translation>
    </message>
    <message>
        <source>Search</source>
        <translation>搜索</translation>
    </message>
    <message>
        <source>Settings</source>
        <translation>设置</translation>
    </message>
</context>
<context>
    <name>TvLibrariesModel</name>
    <message>
        <source>Songs</source>
        <translation>全部音乐</translation>
    </message>
    <message>
        <source>Root folder</source>
        <translation>根目录</translation>
    </message>
    <message>
        <source>Library List</source>
        <translation>资料库列表</translation>
    </message>
    <message>
        <source>Albums</source>
        <translation>专辑</translation>
    </message>
    <message>
        <source>Artists</source>
        <translation>歌手</translation>
    </message>
    <message>
        <source>Folders</source>
        <translation>文件夹</translation>
    </message>
    <message>
        <source>Genres</source>
        <translation>流派</translation>
    </message>
</context>
<context>
    <name>TvLibraryList</name>
    <message>
        <source>Using</source>
        <translation>使用中</translation>
    </message>
</context>
<context>
    <name>TvLibraryListPage</name>
    <message>
        <source>Using</source>
        <translation>使用中</translation>
    </message>
</context>
<context>
    <name>TvLoadingModel</name>
    <message>
        <source>Loading recommended data (</source>
        <translation>加载推荐数据 (</translation>
    </message>
</context>
<context>
    <name>TvNowPlayingPage</name>
    <message>
        <source>No Data</source>
        <translation>暂无数据</translation>
    </message>
    <message>
        <source>Favorite</source>
        <translation>收藏</translation>
    </message>
    <message>
        <source>Progress</source>
        <translation>进度</translation>
    </message>
    <message>
        <source>Previous</source>
        <translation>上一首</translation>
    </message>
    <message>
        <source>Pause</source>
        <translation>暂停</translation>
    </message>
    <message>
        <source>Play</source>
        <translation>播放</translation>
    </message>
    <message>
        <source>Next</source>
        <translation>下一首</translation>
    </message>
    <message>
        <source>Similar Songs</source>
        <translation>相似歌曲</translation>
    </message>
    <message>
        <source>Play Queue</source>
        <translation>播放列表</translation>
    </message>
</context>
<context>
    <name>TvPlayQueuePanel</name>
    <message>
        <source>No Data</source>
        <translation>暂无数据</translation>
    </message>
</context>
<context>
    <name>TvSearchPage</name>
    <message>
        <source>Search</source>
        <translation>搜索</translation>
    </message>
    <message>
        <source>Search History</source>
        <translation>搜索历史</translation>
    </message>
    <message>
        <source>Artists</source>
        <translation>歌手</translation>
    </message>
    <message>
        <source>Albums</source>
        <translation>专辑</translation>
    </message>
    <message>
        <source>Songs</source>
        <translation>歌曲</translation>
    </message>
    <message>
        <source>No Data</source>
        <translation>暂无数据</translation>
    </message>
</context>
<context>
    <name>TvSongsPage</name>
    <message>
        <source>Play All</source>
        <translation>全部播放</translation>
    </message>
    <message>
        <source>Shuffle Play</source>
        <translation>随机播放</translation>
    </message>
</context>
<context>
    <name>TvTabBar</name>
    <message>
        <source>Tabs</source>
        <translation>标签页</translation>
    </message>
</context>
<context>
    <name>UnorganizedSongsPage</name>
    <message>
        <source>Unorganized Songs Detection</source>
        <translation>未整理歌曲检测</translation>
    </message>
    <message>
        <source>After moving the song on the server, remember to manually synchronize the application data~</source>
        <translation>移动服务端歌曲后，记得手动同步应用数据哦～</translation>
    </message>
</context>
<context>
    <name>UpdateCheck</name>
    <message>
        <source>Latest version is </source>
        <translation>最新版本: </translation>
    </message>
    <message>
        <source>Update content:</source>
        <translation>更新内容:</translation>
    </message>
    <message>
        <source>Go to download page</source>
        <translation>前往下载页</translation>
    </message>
    <message>
        <source>No update address is set for this build</source>
        <translation>此版本未设置更新地址</translation>
    </message>
    <message>
        <source>Updates are checked after the first connection to a server</source>
        <translation>连接服务器后才会检查更新</translation>
    </message>
    <message>
        <source>The update information could not be read</source>
        <translation>无法读取更新信息</translation>
    </message>
</context>
<context>
    <name>UrlViewerPage</name>
    <message>
        <source>URL Viewer</source>
        <translation>URL 查看器</translation>
    </message>
</context>
<context>
    <name>ViewTexts</name>
    <message>
        <source>No more data</source>
        <translation>到底啦</translation>
    </message>
    <message>
        <source>Load Error</source>
        <translation>加载失败</translation>
    </message>
    <message>
        <source>Loading...</source>
        <translation>加载中...</translation>
    </message>
</context>
<context>
    <name>ViewerLayout</name>
    <message>
        <source>Copy Success</source>
        <translation>复制成功</translation>
    </message>
</context>
<context>
    <name>VolumeBar</name>
    <message>
        <source>Volume</source>
        <translation>音量</translation>
    </message>
</context>
<context>
    <name>VolumeKnob</name>
    <message>
        <source>Pause</source>
        <translation>暂停</translation>
    </message>
    <message>
        <source>Play</source>
        <translation>播放</translation>
    </message>
</context>
<context>
    <name>WelcomePage</name>
    <message>
        <source>Connect to</source>
        <translation>连接至</translation>
    </message>
    <message>
        <source>Or</source>
        <translation>或</translation>
    </message>
    <message>
        <source>Add by QR Code</source>
        <translation>扫描二维码添加</translation>
    </message>
</context>
</TS>
