#pragma once

#include <string>

#include "support/bbs_run.h"

namespace zarpel::testing {

// "mail.in" after the worked example: the key ARG from QQ4ABC for QQ1BBS,
// local call QQ2BBS, quota 2, three routes, the clock at 21:07:45.20 for the
// first part and 21:07:45.70 for the second.
inline const std::string kWorkedExampleMailIn = "SP QQ4ABC @ QQ1BBS\r\n" + replyTitle("ARG", 1) +
                                                "\r\n"
                                                "\r\n"
                                                "ZARPEL, Servidor de ruteos.\r\n"
                                                "\r\n"
                                                "Fecha:11-28-2024  Hora:21:07:45\r\n"
                                                "BBS's con ruteo 'ARG' conocidos por QQ2BBS BBS\r\n"
                                                " \r\n"
                                                "QQ3XYZ.BA.ARG.SOAM\r\n"
                                                "QQ5XYZ.SF.ARG.SOAM\r\n"
                                                " 2  Ruta(s)\r\n"
                                                "\r\n"
                                                "/EX\r\n"
                                                "SP QQ4ABC @ QQ1BBS\r\n" +
                                                replyTitle("ARG", 2) +
                                                "\r\n"
                                                "\r\n"
                                                "ZARPEL, Servidor de ruteos.\r\n"
                                                "\r\n"
                                                "Fecha:11-28-2024  Hora:21:07:46\r\n"
                                                "BBS's con ruteo 'ARG' conocidos por QQ2BBS BBS\r\n"
                                                " \r\n"
                                                "QQ6XYZ.CO.ARG.SOAM\r\n"
                                                " 1  Ruta(s)\r\n"
                                                "\r\n"
                                                "\r\n"
                                                " Fin! ( 3 ) rutas encontradas en total\r\n"
                                                "\r\n"
                                                "Gracias por usar el servidor ZarPel 1.0     73s Xandevo, qq9zzz\r\n"
                                                "/EX\r\n";

}  // namespace zarpel::testing
