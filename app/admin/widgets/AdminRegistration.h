#pragma once

namespace qz {

// Registers the administration windows (操作员及权限, 系统设置, 固定资料,
// 数据初始化, 数据升级, 每日提醒, 关于本软件, the backup on exit) and the
// commands 备份数据, 恢复数据 and 压缩数据.
void RegisterAdminWindows();

} // namespace qz
